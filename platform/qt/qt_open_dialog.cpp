// The open-file dialog: always Qt's own, so that it behaves the same on every
// desktop and tests can drive it.
#include "vcl/dialogs.h"
#include "vcl/native_window.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace host {

namespace {

// "Text|*.a;*.b|..." becomes Qt's "Text (*.a *.b)"; a text that already ends
// with its patterns in parentheses is shown as it stands.
QStringList name_filters(const AnsiString& filter) {
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i];
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (text.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << text;
        else
            filters << text + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

} // namespace

bool ExecuteOpenDialog(TOpenDialog& d) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Neither the file nor its folder has to exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = name_filters(d.Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!d.FileName.IsEmpty()) {
        const QFileInfo chosen(QFile::decodeName(d.FileName.c_str()));
        dialog.setDirectory(chosen.absolutePath());
        dialog.selectFile(chosen.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    d.FileName = AnsiString(QFile::encodeName(files.first()).toStdString());
    return true;
}

} // namespace host

bool TOpenDialog::Execute() { return host::ExecuteOpenDialog(*this); }
