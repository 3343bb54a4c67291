#include <QApplication>
#include <QMessageBox>

// Desktop program entry point. The start-up sequence (configuration, current company, data
// modules, main window) is assembled here as its parts land.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Varmet");
    QMessageBox::information(nullptr, "Varmet", "Varmet");
    return 0;
}
