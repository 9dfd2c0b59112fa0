// The editor's entry for the page: the web build compiles the editor's command line with its
// main renamed (web/CMakeLists.txt), so that one module holds the displayer and the editor; the
// page starts this one at index.html?edit=NN or ?edit=FILE.PAS.
int editlisting_main(int argc, char** argv);

extern "C" int web_edit_main(int argc, char** argv) { return editlisting_main(argc, argv); }
