#include "GraphicMode.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <memory>

namespace GraphicMode {

Main::GraphicHooks hooks(int& argc, char** argv)
{
    Main::GraphicHooks result;
    result.start = [&argc, argv] {
        // Created only in the window mode; it lives until the process ends.
        static std::unique_ptr<QApplication> application;
        if (!application)
            application = std::make_unique<QApplication>(argc, argv);
    };
    result.errorDialog = [](const std::string& text) {
        QMessageBox box(
            QMessageBox::Critical, QString::fromStdString(Main::title), QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
    };
    return result;
}

} // namespace GraphicMode
