#include "vault/entry.h"

#include <stdexcept>

#include "common/secret.h"

namespace pivra {

namespace {

// The nine texts in field order, as member pointers so both overloads share them.
constexpr std::string TData::*kTextFields[kTextFieldCount] = {
    &TData::columna0, &TData::servicio,    &TData::usuario,  &TData::email,     &TData::password,
    &TData::creado,   &TData::comentarios, &TData::pregunta, &TData::respuesta,
};

std::string TData::*FieldPointer(int k) {
  if (k < 0 || k >= kTextFieldCount)
    throw std::out_of_range("TData has no text field " + std::to_string(k));
  return kTextFields[k];
}

}  // namespace

const std::string& TextField(const TData& d, int k) {
  return d.*FieldPointer(k);
}

std::string& TextField(TData& d, int k) {
  return d.*FieldPointer(k);
}

void WipeTexts(TData& d) noexcept {
  for (std::string TData::*field : kTextFields) WipeString(d.*field);
}

}  // namespace pivra
