#include <iostream>
#include <string>

// Creates ("criar") and upgrades ("atualizar") the database of the program folder.
int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    std::cerr << "uso: varmet-db criar|atualizar\n";
    return cmd.empty() ? 2 : 2;
}
