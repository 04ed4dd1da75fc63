/*
 * Turns a folder's listing into the rows a list view shows. Each row holds an index into the
 * entries, or -1 for the parent row, so new patterns rebuild only the rows. Both setters work
 * inside a model reset, which ends the view's old indexes.
 */
#include "qt/qt_folder_model.h"

#include <QApplication>
#include <QStyle>

#include <utility>

namespace host::open_dialog {

FolderModel::FolderModel() {
    QStyle* style = QApplication::style();
    parent_icon_ = style->standardIcon(QStyle::SP_FileDialogToParent);
    folder_icon_ = style->standardIcon(QStyle::SP_DirIcon);
    file_icon_ = style->standardIcon(QStyle::SP_FileIcon);
}

void FolderModel::SetListing(Listing listing) {
    beginResetModel();
    entries_ = std::move(listing.entries);
    has_parent_ = listing.has_parent;
    // Rows come worked out under the request's patterns; if the filter changed during the read,
    // they are redone here.
    if (listing.patterns == patterns_)
        rows_ = std::move(listing.rows);
    else
        rows_ = RowsShown(entries_, patterns_, has_parent_);
    endResetModel();
}

void FolderModel::SetPatterns(std::vector<std::string> patterns) {
    beginResetModel();
    patterns_ = std::move(patterns);
    rows_ = RowsShown(entries_, patterns_, has_parent_);
    endResetModel();
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry* entry = EntryAt(index.row());
    if (role == Qt::DisplayRole)
        return entry != nullptr ? QString::fromStdString(entry->shown) : QStringLiteral("..");
    if (role == Qt::DecorationRole)
        return entry == nullptr ? parent_icon_ : entry->folder ? folder_icon_ : file_icon_;
    return {};
}

// Compares bytes, not shown text, which two names may share. With rows_ {-1, 4, 7}, entry 7's name
// gives 2.
int FolderModel::RowOf(std::string_view name) const {
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row] >= 0 && entries_[static_cast<std::size_t>(rows_[row])].name == name)
            return static_cast<int>(row);
    return -1;
}

} // namespace host::open_dialog
