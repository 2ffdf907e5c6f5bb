// lumvo-vantle: a desktop shell for one panel of the Lumvo web platform.
#include "src/main/startup.h"

int main(int argc, char** argv) { lumvo::shell_main(argc, argv); }
