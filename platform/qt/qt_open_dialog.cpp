#include "qt/qt_open_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>

namespace host {

namespace {

// The bytes of the entry of folder whose name decodes to name, when exactly
// one entry does; otherwise name's UTF-8 bytes.
std::string entry_bytes(const std::string& folder, const QString& name) {
    std::string match;
    int matches = 0;
    if (DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (QFile::decodeName(entry->d_name) == name) {
                match = entry->d_name;
                ++matches;
            }
        ::closedir(dir);
    }
    return matches == 1 ? match : name.toUtf8().toStdString();
}

// The dialog speaks QString, in which a name that is not UTF-8 has lost its
// bytes: find them again, one folder at a time, among the entries on disk.
std::string path_bytes(const QString& absolute_path) {
    std::string bytes;
    for (const QString& part : absolute_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string entry = entry_bytes(bytes, part);
        bytes += '/';
        bytes += entry;
    }
    return bytes.empty() ? "/" : bytes;
}

} // namespace

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Neither the file nor its folder has to exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << QString::fromUtf8(filter.label.c_str());
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString preset;
    if (!request.file_name.empty()) {
        const QFileInfo chosen(QFile::decodeName(request.file_name.c_str()));
        dialog.setDirectory(chosen.absolutePath());
        dialog.selectFile(chosen.fileName());
        preset = chosen.absoluteFilePath();
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    // Accepted unchanged: the very bytes it was given.
    if (!preset.isEmpty() && files.first() == preset)
        return request.file_name;
    return path_bytes(files.first());
}

} // namespace host
