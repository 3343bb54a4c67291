// varmet-damdfe: every command of varmet-cli, plus those that paint.

#include "tools/varmet-cli/Comando.h"

int main(int argc, char** argv) { return varmet::cli::ExecutarLinhaDeComando(argc, argv); }
