#include "QtDialogs.h"

#include "Main.h"
#include "PgnFileFilter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QString>

namespace {

// The chooser's game-file filter: folders, and names ending in exactly ".pgn".
class PgnProxyModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setActive(bool on)
    {
        active = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (!active)
            return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        return PgnFileFilter::accept(files->filePath(index).toStdString(), files->isDir(index));
    }

private:
    bool active = true;
};

std::optional<std::string> chooseFile(const std::string& startFile, bool save)
{
    const QString gameFiles = QString::fromStdString(PgnFileFilter::getDescription()) + " (*)";
    const QString allFiles = QStringLiteral("All files (*)");
    QFileDialog chooser(nullptr);
    // The toolkit's own chooser, so that the filter below applies and the
    // dialog looks the same everywhere.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::HideNameFilterDetails);
    chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    chooser.setNameFilters({ gameFiles, allFiles });
    auto* proxy = new PgnProxyModel(&chooser);
    chooser.setProxyModel(proxy);
    QObject::connect(&chooser, &QFileDialog::filterSelected, proxy,
        [proxy, gameFiles](const QString& filter) { proxy->setActive(filter == gameFiles); });
    if (startFile.empty()) {
        chooser.setDirectory(QDir::currentPath());
    } else {
        QFileInfo start(QString::fromStdString(startFile));
        chooser.setDirectory(start.absoluteDir());
        chooser.selectFile(start.fileName());
    }
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().front().toStdString();
}

} // namespace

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
    return chooseFile(startFile, false);
}

std::optional<std::string> QtDialogs::saveFileName(const std::string& startFile)
{
    return chooseFile(startFile, true);
}
