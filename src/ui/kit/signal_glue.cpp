#include "ui/kit/signal_glue.h"

namespace pivra {
namespace {

struct Disconnect {
  gpointer data;
};

void DisconnectOne(GtkWidget* widget, gpointer disconnect) {
  DisconnectHandlersBelow(widget, static_cast<Disconnect*>(disconnect)->data);
}

}  // namespace

void DisconnectHandlersBelow(GtkWidget* root, gpointer data) {
  g_signal_handlers_disconnect_matched(root, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
  if (!GTK_IS_CONTAINER(root)) return;
  // forall: internal children (a combo box's button, a list's headers) too.
  Disconnect disconnect{data};
  gtk_container_forall(GTK_CONTAINER(root), DisconnectOne, &disconnect);
}

}  // namespace pivra
