#include "QtDialogs.h"

#include "Main.h"

#include <QMessageBox>
#include <QString>

void QtDialogs::information(const std::string& text)
{
    QMessageBox box(QMessageBox::Information, QString(), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void QtDialogs::error(const std::string& text)
{
    QMessageBox box(
        QMessageBox::Critical, QString::fromStdString(Main::title), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

Dialogs::Answer QtDialogs::question(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(Main::title), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No);
    // Closing the box counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::YES : Answer::NO;
}

std::optional<std::string> QtDialogs::openFileName(const std::string& startFile)
{
    (void)startFile;
    return std::nullopt;
}

std::optional<std::string> QtDialogs::saveFileName(const std::string& startFile)
{
    (void)startFile;
    return std::nullopt;
}
