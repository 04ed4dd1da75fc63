// The Open dialog's list: a folder's listing as rows, the parent row first
// where there is one, under the chosen filter's patterns.
#pragma once

#include "qt/qt_folder_listing.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <string>
#include <string_view>
#include <vector>

namespace host::open_dialog {

class FolderModel final : public QAbstractListModel {
public:
    FolderModel() {
        QStyle* style = QApplication::style();
        parent_icon_ = style->standardIcon(QStyle::SP_FileDialogToParent);
        folder_icon_ = style->standardIcon(QStyle::SP_DirIcon);
        file_icon_ = style->standardIcon(QStyle::SP_FileIcon);
    }

    void SetListing(Listing listing) {
        beginResetModel();
        entries_ = std::move(listing.entries);
        has_parent_ = listing.has_parent;
        if (listing.patterns == patterns_)
            rows_ = std::move(listing.rows);
        else
            rows_ = RowsShown(entries_, patterns_, has_parent_);
        endResetModel();
    }

    const std::vector<std::string>& Patterns() const { return patterns_; }

    void SetPatterns(std::vector<std::string> patterns) {
        beginResetModel();
        patterns_ = std::move(patterns);
        rows_ = RowsShown(entries_, patterns_, has_parent_);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry* entry = EntryAt(index.row());
        if (role == Qt::DisplayRole)
            return entry != nullptr ? QString::fromStdString(entry->shown) : QStringLiteral("..");
        if (role == Qt::DecorationRole)
            return entry == nullptr ? parent_icon_ : entry->folder ? folder_icon_ : file_icon_;
        return {};
    }

    // Null for the row that leads to the parent folder.
    const Entry* EntryAt(int row) const {
        const int i = rows_[static_cast<std::size_t>(row)];
        return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
    }

    // -1 when no row shows that entry.
    int RowOf(std::string_view name) const {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (rows_[row] >= 0 && entries_[static_cast<std::size_t>(rows_[row])].name == name)
                return static_cast<int>(row);
        return -1;
    }

private:
    std::vector<Entry> entries_;
    bool has_parent_ = false;
    std::vector<std::string> patterns_;
    std::vector<int> rows_;
    QIcon parent_icon_, folder_icon_, file_icon_;
};

} // namespace host::open_dialog
