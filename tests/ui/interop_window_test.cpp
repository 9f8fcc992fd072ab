// "Importar…" and "Exportar…" of the main window. Files of every readable
// format are picked in GTK's own chooser; the summary shown before anything
// changes, the entries already in the list skipped, and every way out that
// changes nothing. Exports are written private to the user, never over a file
// without asking, and read back here by hand.
#include <gdk/gdkkeysyms.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/app/app_state.h"
#include "ui/dialogs/export_dialog.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/kit/modal_gate.h"

namespace pivra::test {
namespace {

using ui::BoxKind;
using Texts = std::vector<std::string>;

// The formats the import dialog offers, as a person reads them.
const Texts kReadableLabels = {"JSON Lines de Pivra",
                               "KeePass 2 XML",
                               "CSV de KeePassXC",
                               "CSV de Firefox",
                               "CSV de Chrome, Chromium o Edge",
                               "CSV de Bitwarden (sin cifrar)",
                               "JSON de Bitwarden (sin cifrar)"};
const Texts kWritableLabels = {"JSON Lines de Pivra", "KeePass 2 XML",
                               "CSV simple (hoja de cálculo)"};

// ---- GTK's file chooser, answered as a person would ----

GtkWidget* ShownChooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(windows);
  return found;
}

struct ChooserStep {
  std::function<void(GtkFileChooser*)> point;  // what the person does in it
  std::string expected;                        // the file it then shows chosen
  std::string shown;                           // what it shows chosen now
  int response = GTK_RESPONSE_ACCEPT;
  std::function<void()> before_answer;
  int since_pointed_ms = 0;
  int left_ms = 8000;
};

// Polled from the event loop: the chooser loads its folder in the background.
void PollChooser(const std::shared_ptr<ChooserStep>& step) {
  GtkWidget* dialog = ShownChooser();
  if (dialog != nullptr) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // Pointed again now and then: the chooser may still be loading the
    // folder it opened in, and then move back to it.
    if (step->since_pointed_ms <= 0) {
      step->point(chooser);
      step->since_pointed_ms = 300;
    }
    step->since_pointed_ms -= 20;
    gchar* now = gtk_file_chooser_get_filename(chooser);
    step->shown = now != nullptr ? now : "(nothing)";
    g_free(now);
    const bool ready = step->shown == step->expected;
    if (ready) {
      if (step->before_answer) step->before_answer();
      gtk_dialog_response(GTK_DIALOG(dialog), step->response);
      return;
    }
  }
  step->left_ms -= 20;
  if (step->left_ms <= 0) {
    ADD_FAILURE() << "the file chooser never showed " << step->expected << " but "
                  << (dialog != nullptr ? step->shown : "no chooser");
    if (dialog != nullptr) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return;
  }
  RunSoon([step] { PollChooser(step); }, 20);
}

// Selects `path` in the open chooser, then answers `response`.
void PickInChooser(const std::string& path, std::function<void()> before_answer = {},
                   int response = GTK_RESPONSE_ACCEPT) {
  auto step = std::make_shared<ChooserStep>();
  step->point = [path](GtkFileChooser* c) { gtk_file_chooser_select_filename(c, path.c_str()); };
  step->expected = path;
  step->response = response;
  step->before_answer = std::move(before_answer);
  RunSoon([step] { PollChooser(step); }, 20);
}

// Types `name` in the save chooser opened on `folder`, then answers `response`.
void SaveInChooser(const std::string& folder, const std::string& name,
                   std::function<void()> before_answer = {}, int response = GTK_RESPONSE_ACCEPT) {
  auto step = std::make_shared<ChooserStep>();
  step->point = [folder, name](GtkFileChooser* c) {
    gtk_file_chooser_set_current_folder(c, folder.c_str());
    gtk_file_chooser_set_current_name(c, name.c_str());
  };
  step->expected = folder + "/" + name;
  step->response = response;
  step->before_answer = std::move(before_answer);
  RunSoon([step] { PollChooser(step); }, 20);
}

// ---- what the dialogs show ----

std::string LabelText(GtkWidget* label) {
  return gtk_widget_get_visible(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

// The texts of the labels below `widget`, one a line; empty when it is hidden.
std::string TextsBelow(GtkWidget* widget) {
  if (!gtk_widget_get_visible(widget)) return "";
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  std::string text;
  if (!GTK_IS_CONTAINER(widget)) return text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c != nullptr; c = c->next) {
    const std::string below = TextsBelow(GTK_WIDGET(c->data));
    if (below.empty()) continue;
    if (!text.empty()) text += '\n';
    text += below;
  }
  g_list_free(children);
  return text;
}

Texts ComboTexts(GtkWidget* combo) {
  Texts texts;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
  GtkTreeIter it;
  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &it, 0, &text, -1);
    texts.emplace_back(text != nullptr ? text : "");
    g_free(text);
  }
  return texts;
}

std::string ActiveText(GtkWidget* combo) {
  const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
  return active < 0 ? "" : ComboTexts(combo).at(static_cast<std::size_t>(active));
}

void ChooseText(GtkWidget* combo, const std::string& text) {
  const Texts texts = ComboTexts(combo);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (texts[k] == text) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), static_cast<int>(k));
  }
  ASSERT_EQ(ActiveText(combo), text);
}

// The import dialog as a person reads it.
struct Summary {
  std::string format;
  std::string found, already, to_add;  // empty when the counts are hidden
  std::string message, left_behind, warnings;
  bool can_import = false;
};

Summary Read(TImportDialog& d) {
  Summary s;
  s.format = ActiveText(d.combo_format);
  if (gtk_widget_get_visible(d.table_counts)) {
    s.found = LabelText(d.label_found);
    s.already = LabelText(d.label_already);
    s.to_add = LabelText(d.label_to_add);
  }
  s.message = LabelText(d.label_message);
  s.left_behind = TextsBelow(d.box_left_behind);
  s.warnings = TextsBelow(d.box_warnings);
  s.can_import = gtk_widget_get_sensitive(d.button_importar) != FALSE;
  return s;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

Texts FilesIn(const std::string& folder) {
  Texts names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The value of `"key":"..."` in a JSON Lines line written without blanks.
std::string JsonText(const std::string& line, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const std::size_t at = line.find(start);
  if (at == std::string::npos) return "<missing>";
  const std::size_t from = at + start.size();
  return line.substr(from, line.find('"', from) - from);
}

Texts Lines(const std::string& text) {
  Texts lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// ---- the fixture ----

// Keys reach a window once the X server has mapped it.
void WaitUntilMapped(GtkWidget* window) {
  EXPECT_TRUE(WaitUntil([window] { return gtk_widget_get_mapped(window) != 0; }));
  DrainEvents(20);
}

class InteropWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::tm day{};
    day.tm_mday = 14;
    day.tm_mon = 11;
    day.tm_year = 2026 - 1900;
    SetTodayForTesting(day);
    files_ = dir_.path() + "archivos";
    ASSERT_EQ(::mkdir(files_.c_str(), 0700), 0);
  }
  void TearDown() override {
    ui::SetBoxResponderForTesting(&responder_);
    MainWindowTest::TearDown();
  }

  std::string File(const std::string& name) const { return files_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    WriteTestFile(File(name), content);
    return File(name);
  }
  static std::string Fixture(const std::string& name) {
    return SourcePath("tests/fixtures/interop/" + name);
  }

  // Runs `act` inside the import dialog once it shows, then closes it with
  // Cancelar if `act` left it open.
  static void InImportDialog(std::function<void(TImportDialog&)> act) {
    RunWhenShown("ImportDialog", [act = std::move(act)] {
      auto* d = FindWindow<TImportDialog>("ImportDialog");
      WaitUntilMapped(d->window());
      act(*d);
      if (d->ShowingModally()) d->CancelarClick();
    });
  }
  static void InExportDialog(std::function<void(TExportDialog&)> act) {
    RunWhenShown("ExportDialog", [act = std::move(act)] {
      auto* d = FindWindow<TExportDialog>("ExportDialog");
      WaitUntilMapped(d->window());
      act(*d);
      if (d->ShowingModally()) d->CancelarClick();
    });
  }

  // "Importar…" with `path` picked in GTK's own chooser; the boxes after it
  // are the recording responder's again.
  void ImportPicking(const std::string& path, std::function<void(TImportDialog&)> act) {
    ui::SetBoxResponderForTesting(nullptr);
    PickInChooser(path, [this] { ui::SetBoxResponderForTesting(&responder_); });
    InImportDialog(std::move(act));
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->import_item));
    ui::SetBoxResponderForTesting(&responder_);
  }
  // The same with the chooser's answer scripted.
  void Import(const std::string& path, std::function<void(TImportDialog&)> act) {
    responder_.Script(GTK_RESPONSE_ACCEPT, path);
    InImportDialog(std::move(act));
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->import_item));
  }
  // "Exportar…" as `label`, saved as `name` in `folder` through GTK's own chooser.
  void Export(const std::string& label, const std::string& folder, const std::string& name,
              std::function<void()> before_answer = {}) {
    InExportDialog([label](TExportDialog& d) {
      ChooseText(d.combo_format, label);
      gtk_button_clicked(GTK_BUTTON(d.button_exportar));
    });
    SaveInChooser(folder, name, std::move(before_answer));
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->export_item));
  }

  Texts Services() {
    Texts out;
    for (std::size_t i = 0; i < main_->entries().size(); ++i) {
      out.push_back(main_->entries().entry(i).servicio);
    }
    return out;
  }

  std::string files_;
};

// ---- import ----

struct ImportCase {
  const char* name;
  std::string fixture;  // under tests/fixtures/interop, or
  std::string content;  // written here by hand
  std::string label;    // the format preselected
  Texts services;       // of the entries added, in order
  Texts left_behind;    // parts of what the summary says is not carried
  Texts warnings;
};

const char kKeePassXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<KeePassFile><Root><Group><Name>Raiz</Name>\n"
    "<Group><Name>Juegos</Name>\n"
    "<Entry>\n"
    "<String><Key>Title</Key><Value>Steam</Value></String>\n"
    "<String><Key>UserName</Key><Value>jugador</Value></String>\n"
    "<String><Key>Password</Key><Value ProtectInMemory=\"True\">s&amp;1</Value></String>\n"
    "<Binary><Key>captura.png</Key><Value Ref=\"0\"/></Binary>\n"
    "<History><Entry><String><Key>Password</Key><Value>vieja</Value></String></Entry></History>\n"
    "</Entry>\n"
    "</Group>\n"
    "<Entry>\n"
    "<String><Key>Title</Key><Value>Correo Personal</Value></String>\n"
    "<String><Key>URL</Key><Value>https://correo.example.pe/</Value></String>\n"
    "<String><Key>Password</Key><Value>c0rreo</Value></String>\n"
    "</Entry>\n"
    "</Group></Root></KeePassFile>\n";

const std::vector<ImportCase>& ImportCases() {
  static const std::vector<ImportCase> cases = {
      {"JsonLines",
       "",
       "{\"servicio\":\"Steam\",\"usuario\":\"jugador\",\"password\":\"s1\",\"creado\":"
       "\"01/02/2020\"}\n"
       "{\"servicio\":\"Banco \\u00d1\",\"password\":\"b,2\",\"comentarios\":\"dos\\nlíneas\","
       "\"imagen\":30}\n",
       "JSON Lines de Pivra",
       {"Steam", "Banco Ñ"},
       {},
       {}},
      {"KeePassXml",
       "",
       kKeePassXml,
       "KeePass 2 XML",
       {"Steam", "Correo Personal"},
       {"1 entrada tenía adjuntos", "1 entrada tenía historial"},
       {}},
      {"KeePassXcCsv",
       "",
       "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
       "\"Last Modified\",\"Created\"\n"
       "\"Root\",\"Banco\",\"ana\",\"a\"\"b\",\"\",\"dos\nlíneas\",\"\",\"0\","
       "\"2024-03-05T12:00:00Z\",\"2024-03-05T12:00:00Z\"\n"
       "\"Root/Recycle Bin\",\"Borrada\",\"x\",\"y\",\"\",\"\",\"\",\"0\",\"\",\"\"\n"
       "\"Root/Trabajo\",\"Intranet\",\"yo\",\"i\",\"https://intranet.example.com\",\"\",\"\","
       "\"0\",\"\",\"\"\n",
       "CSV de KeePassXC",
       {"Banco", "Intranet"},
       {"1 entrada de la papelera no se importa"},
       {}},
      {"Firefox",
       "firefox_logins.csv",
       "",
       "CSV de Firefox",
       {"accounts.google.com", "Facebook", "router.example", "foro.example.pe"},
       {"«guid»"},
       {"fecha de creación ilegible"}},
      {"Chrome",
       "chrome_passwords.csv",
       "",
       "CSV de Chrome, Chromium o Edge",
       {"Gmail", "banca.example.com", "com.example.app"},
       {},
       {}},
      {"ChromeWithNote",
       "chrome_passwords_note.csv",
       "",
       "CSV de Chrome, Chromium o Edge",
       {"Paypal", "viejo.example"},
       {},
       {}},
      {"BitwardenCsv",
       "bitwarden.csv",
       "",
       "CSV de Bitwarden (sin cifrar)",
       {"intranet.example.com", "Twitter", "Gmail"},
       {"1 entrada tenía TOTP", "1 nota segura"},
       {}},
      {"BitwardenJson",
       "bitwarden.json",
       "",
       "JSON de Bitwarden (sin cifrar)",
       {"banca.central.example", "Instagram"},
       {"1 entrada tenía historial", "1 entrada tenía llaves de acceso",
        "1 nota segura, 1 tarjeta, 1 identidad, 1 clave SSH"},
       {"identificador"}},
  };
  return cases;
}

class ImportEachFormat : public InteropWindowTest,
                         public ::testing::WithParamInterface<ImportCase> {};

// The format is told from the content and the summary counts what the file
// holds; "Importar" adds it at the end of the list.
TEST_P(ImportEachFormat, ThroughTheRealChooser) {
  const ImportCase& c = GetParam();
  TForm2& w = OpenMainWindow();
  const std::string path = c.fixture.empty() ? Write("entradas", c.content) : Fixture(c.fixture);
  const std::string found = std::to_string(c.services.size());
  Summary seen;
  ImportPicking(path, [&](TImportDialog& d) {
    seen = Read(d);
    EXPECT_EQ(ComboTexts(d.combo_format), kReadableLabels);
    EXPECT_EQ(LabelText(d.label_file), path);
    EXPECT_STREQ(ui::AccessibleName(d.label_to_add), ("Se agregarán a la lista: " + found).c_str());
    gtk_button_clicked(GTK_BUTTON(d.button_importar));
  });

  EXPECT_EQ(seen.format, c.label);
  EXPECT_EQ(seen.found, found);
  EXPECT_EQ(seen.already, "0");
  EXPECT_EQ(seen.to_add, found);
  EXPECT_EQ(seen.message, "");
  EXPECT_TRUE(seen.can_import);
  for (const std::string& part : c.left_behind) {
    EXPECT_TRUE(Contains(seen.left_behind, part)) << seen.left_behind;
  }
  if (c.left_behind.empty()) {
    EXPECT_EQ(seen.left_behind, "");
  }
  for (const std::string& part : c.warnings) {
    EXPECT_TRUE(Contains(seen.warnings, part)) << seen.warnings;
  }
  if (c.warnings.empty()) {
    EXPECT_EQ(seen.warnings, "");
  }

  Texts expected = kFixtureServices;
  expected.insert(expected.end(), c.services.begin(), c.services.end());
  EXPECT_EQ(Services(), expected);
  EXPECT_EQ(CountText(), std::to_string(expected.size()));
  EXPECT_TRUE(responder_.boxes.empty());
  (void)w;
}

INSTANTIATE_TEST_SUITE_P(InteropWindow, ImportEachFormat, ::testing::ValuesIn(ImportCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same file twice: the second time every entry is already in the list and
// nothing can be imported. Entries equal but for the date, columna0 and the
// icon count as already there. The list as imported is what the vault holds
// once the window closes.
TEST_F(InteropWindowTest, EntriesAlreadyInTheListAreSkipped) {
  TForm2& w = OpenMainWindow();
  Import(Fixture("bitwarden.json"), [](TImportDialog& d) {
    EXPECT_EQ(Read(d).to_add, "2");
    // Enter presses "Importar", the default.
    SendKey(d.window(), GDK_Return);
  });
  ASSERT_EQ(CountText(), "7");
  Summary again;
  Import(Fixture("bitwarden.json"), [&](TImportDialog& d) {
    again = Read(d);
    gtk_button_clicked(GTK_BUTTON(d.button_importar));  // off: does nothing
  });
  EXPECT_EQ(again.found, "2");
  EXPECT_EQ(again.already, "2");
  EXPECT_EQ(again.to_add, "0");
  EXPECT_EQ(again.message,
            "Todas las entradas del archivo ya están en la lista: no hay nada que importar.");
  EXPECT_FALSE(again.can_import);
  EXPECT_EQ(CountText(), "7");

  // The fixture's Gmail and Wifi as they are but for the date, columna0 and
  // icon, and Gmail with another password.
  const std::string path = Write(
      "casi.jsonl",
      "{\"columna0\":\"x\",\"servicio\":\"Gmail\",\"usuario\":\"ana.perez\",\"email\":"
      "\"ana@gmail.com\",\"password\":\"Sol123\",\"creado\":\"01/01/2001\",\"comentarios\":"
      "\"cuenta principal\",\"pregunta\":\"Color favorito?\",\"respuesta\":\"azul\",\"imagen\":9}\n"
      "{\"servicio\":\"Gmail\",\"usuario\":\"ana.perez\",\"email\":\"ana@gmail.com\",\"password\":"
      "\"Sol124\",\"comentarios\":\"cuenta principal\",\"pregunta\":\"Color favorito?\","
      "\"respuesta\":\"azul\"}\n"
      "{\"servicio\":\"Wifi\",\"password\":\"W1f1-9\",\"comentarios\":\"router del piso 2\","
      "\"pregunta\":\"nombre de la red\",\"respuesta\":\"x\"}\n");
  Summary partly;
  Import(path, [&](TImportDialog& d) {
    partly = Read(d);
    gtk_button_clicked(GTK_BUTTON(d.button_importar));
  });
  EXPECT_EQ((Texts{partly.found, partly.already, partly.to_add}), (Texts{"3", "2", "1"}));
  ASSERT_EQ(CountText(), "8");
  EXPECT_EQ(w.entries().entry(7).password, "Sol124");
  EXPECT_EQ(w.entries().entry(7).creado, "14/12/2026");

  SendDeleteEvent(w.window());
  Texts stored = kFixtureServices;
  for (const char* s : {"banca.central.example", "Instagram", "Gmail"}) stored.emplace_back(s);
  EXPECT_EQ(ServicesInVault(VaultFile(), kFixturePassword), stored);
}

// Every way out of the dialog, and the chooser's Cancelar, leaves the list
// as it was.
TEST_F(InteropWindowTest, LeavingWithoutImportingChangesNothing) {
  TForm2& w = OpenMainWindow();
  const struct {
    const char* name;
    std::function<void(TImportDialog&)> leave;
  } ways[] = {
      {"Cancelar", [](TImportDialog& d) { gtk_button_clicked(GTK_BUTTON(d.button_cancelar)); }},
      {"Escape", [](TImportDialog& d) { SendKey(d.window(), GDK_Escape); }},
      {"frame", [](TImportDialog& d) { SendDeleteEvent(d.window()); }},
      {"lock", [](TImportDialog&) { ui::CloseModalsThen([] {}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    bool shown = false;
    bool closed = false;
    Import(Fixture("chrome_passwords.csv"), [&](TImportDialog& d) {
      shown = Read(d).can_import;
      way.leave(d);
      DrainEvents();
      closed = !d.ShowingModally();
    });
    DrainEvents();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Services(), kFixtureServices);
    EXPECT_EQ(CountText(), "5");
  }
  responder_.Script(GTK_RESPONSE_CANCEL);
  gtk_menu_item_activate(GTK_MENU_ITEM(w.import_item));
  EXPECT_EQ(Services(), kFixtureServices);
  EXPECT_EQ(responder_.boxes.size(), 5u);  // only the choosers
  for (const ui::BoxRecord& box : responder_.boxes) {
    EXPECT_EQ(box.kind, BoxKind::kOpenFile);
    EXPECT_EQ(box.title, "Importar entradas");
  }
}

// Another format read again at once; a file that cannot be read as it is
// said why in the dialog, and "Importar" is off.
TEST_F(InteropWindowTest, TheSummaryFollowsTheFormatAndSaysWhyNothingCanBeImported) {
  OpenMainWindow();
  Summary as_xml;
  Summary back;
  Import(Fixture("chrome_passwords.csv"), [&](TImportDialog& d) {
    ChooseText(d.combo_format, "KeePass 2 XML");
    as_xml = Read(d);
    ChooseText(d.combo_format, "CSV de Chrome, Chromium o Edge");
    back = Read(d);
  });
  EXPECT_TRUE(Contains(as_xml.message, "No se puede importar el archivo como «KeePass 2 XML»"))
      << as_xml.message;
  EXPECT_TRUE(Contains(as_xml.message, "(línea 4): el XML está mal formado")) << as_xml.message;
  EXPECT_FALSE(Contains(as_xml.message, Fixture("chrome_passwords.csv")));  // shown above it
  EXPECT_EQ(as_xml.found, "");
  EXPECT_FALSE(as_xml.can_import);
  EXPECT_EQ((Texts{back.found, back.to_add, back.message}), (Texts{"3", "3", ""}));
  EXPECT_TRUE(back.can_import);

  const struct {
    std::string path;
    std::string format;
    std::string message;
  } cases[] = {
      {Fixture("bitwarden_encrypted.json"), "JSON de Bitwarden (sin cifrar)",
       "es una exportación cifrada de Bitwarden"},
      {Write("saludo.txt", "hola, mundo\n"), "",
       "No se reconoce el formato de este archivo: elija uno de la lista."},
      {Write("vacio.jsonl", ""), "JSON Lines de Pivra",
       "El archivo no tiene entradas que importar."},
  };
  for (const auto& c : cases) {
    Summary seen;
    Import(c.path, [&](TImportDialog& d) { seen = Read(d); });
    EXPECT_EQ(seen.format, c.format);
    EXPECT_TRUE(Contains(seen.message, c.message)) << seen.message;
    EXPECT_FALSE(seen.can_import) << c.path;
  }
  EXPECT_EQ(Services(), kFixtureServices);
  EXPECT_EQ(responder_.boxes.size(), 4u);  // the choosers
}

// A folder is no file of entries: told in a box, and no dialog opens.
TEST_F(InteropWindowTest, AFolderIsRefusedInABox) {
  OpenMainWindow();
  responder_.Script(GTK_RESPONSE_ACCEPT, files_);
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->import_item));
  ASSERT_EQ(responder_.boxes.size(), 2u);
  EXPECT_EQ(responder_.boxes[1].kind, BoxKind::kError);
  EXPECT_TRUE(Contains(responder_.boxes[1].text, "no es un archivo común"))
      << responder_.boxes[1].text;
  EXPECT_TRUE(Contains(responder_.boxes[1].text, "la lista no cambió"));
  EXPECT_EQ(FindTopLevel("ImportDialog"), nullptr);
  EXPECT_EQ(Services(), kFixtureServices);
}

// ---- export ----

// The fixture's rows: servicio, usuario and password, in list order.
const std::vector<Texts> kFixtureRows = {{"Gmail", "ana.perez", "Sol123"},
                                         {"Facebook", "anita", "face!pw"},
                                         {"www.misitio.pe", "admin", "Xyz789"},
                                         {"Paypal", "ANA_P", "PayQ"},
                                         {"Wifi", "", "W1f1-9"}};

void ExpectJsonLinesOfFixture(const std::string& text) {
  const Texts lines = Lines(text);
  ASSERT_EQ(lines.size(), kFixtureRows.size()) << text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ((Texts{JsonText(lines[k], "servicio"), JsonText(lines[k], "usuario"),
                     JsonText(lines[k], "password")}),
              kFixtureRows[k]);
  }
}

// Each format written 0600 under the name typed in the chooser, and read
// back here: the dialog warns, and a box names the file and the count.
TEST_F(InteropWindowTest, ExportWritesEachFormatPrivateToTheUser) {
  OpenMainWindow();
  const struct {
    std::string label;
    std::string name;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"JSON Lines de Pivra", "lista.jsonl", ExpectJsonLinesOfFixture},
      {"KeePass 2 XML", "lista.xml",
       [](const std::string& text) {
         EXPECT_TRUE(text.starts_with("<?xml")) << text.substr(0, 80);
         std::size_t entries = 0;
         for (std::size_t at = text.find("<Entry>"); at != std::string::npos;
              at = text.find("<Entry>", at + 1)) {
           ++entries;
         }
         EXPECT_EQ(entries, kFixtureRows.size());
         std::size_t after = 0;
         for (const Texts& row : kFixtureRows) {
           const std::size_t title = text.find("<Value>" + row[0] + "</Value>", after);
           ASSERT_NE(title, std::string::npos) << row[0];
           EXPECT_NE(text.find(">" + row[2] + "</Value>", title), std::string::npos) << row[2];
           after = title;
         }
       }},
      {"CSV simple (hoja de cálculo)", "lista.csv",
       [](const std::string& text) {
         EXPECT_TRUE(text.starts_with("Title,Username,Password,URL,Notes\r\n")) << text;
         std::size_t after = 0;
         for (const Texts& row : kFixtureRows) {
           const std::size_t at =
               text.find("\r\n" + row[0] + "," + row[1] + "," + row[2] + ",", after);
           EXPECT_NE(at, std::string::npos) << row[0];
           after = at;
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Texts seen;
    InExportDialog([&](TExportDialog& d) {
      seen = {LabelText(d.label_count), LabelText(d.label_warning),
              ui::AccessibleName(d.combo_format), ui::AccessibleName(d.button_exportar)};
      EXPECT_EQ(ComboTexts(d.combo_format), kWritableLabels);
      ChooseText(d.combo_format, c.label);
      gtk_button_clicked(GTK_BUTTON(d.button_exportar));
    });
    const std::size_t boxes = responder_.boxes.size();
    SaveInChooser(files_, c.name);
    gtk_menu_item_activate(GTK_MENU_ITEM(main_->export_item));

    EXPECT_EQ(seen, (Texts{"Se exportarán las 5 entradas de la lista.",
                           "El archivo guardará las contraseñas sin cifrar: cualquiera que lo "
                           "abra podrá leerlas.",
                           "Formato del archivo", "Exportar…"}));
    ASSERT_EQ(responder_.boxes.size(), boxes + 1);
    const ui::BoxRecord& told = responder_.boxes.back();
    EXPECT_EQ(told.kind, BoxKind::kInformation);
    EXPECT_TRUE(told.text.starts_with("Se exportaron 5 entradas a «" + File(c.name) + "»."))
        << told.text;
    EXPECT_EQ(ModeOf(File(c.name)), 0600u);
    c.check(ReadTestFile(File(c.name)));
  }
  EXPECT_EQ(FilesIn(files_), (Texts{"lista.csv", "lista.jsonl", "lista.xml"}));
}

// An existing file is replaced only after a Yes; No leaves it as it was.
TEST_F(InteropWindowTest, AnExistingFileIsReplacedOnlyAfterYes) {
  OpenMainWindow();
  const std::string path = Write("lista.jsonl", "lo de antes\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

  responder_.Script(GTK_RESPONSE_NO);
  Export("JSON Lines de Pivra", files_, "lista.jsonl");
  ASSERT_EQ(responder_.boxes.size(), 1u);
  EXPECT_EQ(responder_.boxes[0].kind, BoxKind::kConfirmation);
  EXPECT_EQ(responder_.boxes[0].text,
            "El archivo «" + path + "» ya existe. ¿Reemplazarlo por la lista exportada?");
  EXPECT_EQ(ReadTestFile(path), "lo de antes\n");
  EXPECT_EQ(ModeOf(path), 0644u);

  responder_.Script(GTK_RESPONSE_YES);
  Export("JSON Lines de Pivra", files_, "lista.jsonl");
  ASSERT_EQ(responder_.boxes.size(), 3u);
  EXPECT_EQ(responder_.boxes[1].kind, BoxKind::kConfirmation);
  EXPECT_EQ(responder_.boxes[2].kind, BoxKind::kInformation);
  ExpectJsonLinesOfFixture(ReadTestFile(path));
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(FilesIn(files_), Texts{"lista.jsonl"});
}

// A write that fails half-way (the file size limit) is told, and leaves no
// file, nor any part of one, beside the one that was there.
TEST_F(InteropWindowTest, AFailedExportLeavesNothingBehind) {
  OpenMainWindow();
  const std::string kept = Write("antes.jsonl", "lo de antes\n");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* const old_handler = ::signal(SIGXFSZ, SIG_IGN);
  auto limit = [&saved] {
    struct rlimit small = saved;
    small.rlim_cur = 40;
    ::setrlimit(RLIMIT_FSIZE, &small);
  };
  responder_.Script(GTK_RESPONSE_OK);  // the error box
  Export("KeePass 2 XML", files_, "nueva.xml", limit);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  responder_.Script(GTK_RESPONSE_YES);  // replace
  Export("JSON Lines de Pivra", files_, "antes.jsonl", limit);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_EQ(responder_.boxes.size(), 3u);
  for (std::size_t k : {0u, 2u}) {
    EXPECT_EQ(responder_.boxes[k].kind, BoxKind::kError);
    EXPECT_TRUE(
        responder_.boxes[k].text.starts_with("No se pudo exportar la lista; no se escribió nada."))
        << responder_.boxes[k].text;
  }
  EXPECT_EQ(FilesIn(files_), Texts{"antes.jsonl"});
  EXPECT_EQ(ReadTestFile(kept), "lo de antes\n");
}

// Cancelar in the dialog (or Escape) opens no chooser; Cancelar in the
// chooser writes nothing. No box either way.
TEST_F(InteropWindowTest, LeavingTheExportWritesNothing) {
  OpenMainWindow();
  InExportDialog([](TExportDialog& d) { gtk_button_clicked(GTK_BUTTON(d.button_cancelar)); });
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->export_item));
  InExportDialog([](TExportDialog& d) { SendKey(d.window(), GDK_Escape); });
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->export_item));
  EXPECT_EQ(ShownChooser(), nullptr);
  InExportDialog([](TExportDialog& d) { SendKey(d.window(), GDK_Return); });
  SaveInChooser(files_, "lista.jsonl", {}, GTK_RESPONSE_CANCEL);
  gtk_menu_item_activate(GTK_MENU_ITEM(main_->export_item));
  EXPECT_TRUE(FilesIn(files_).empty());
  EXPECT_TRUE(responder_.boxes.empty());
}

}  // namespace
}  // namespace pivra::test
