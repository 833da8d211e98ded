// orxgui: the application entry point.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <clocale>

#include "Pellimor.h"
#include "i18n.h"
#include "paths.h"

int main(int argc, char** argv) {
  dummy();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain(orx::textDomain, (orx::dataDirectory() + "/locale").c_str());
  bind_textdomain_codeset(orx::textDomain, "UTF-8");
  textdomain(orx::textDomain);

  Fl_Double_Window window(800, 600, "orxgui");
  window.end();
  window.show(1, argv);
  (void)argc;
  return Fl::run();
}
