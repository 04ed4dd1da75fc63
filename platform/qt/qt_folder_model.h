// The Open dialog's list: a folder's listing as rows, the parent row first
// where there is one, under the chosen filter's patterns.
#pragma once

#include "qt/qt_folder_listing.h"

#include <QAbstractListModel>
#include <QIcon>

#include <string>
#include <string_view>
#include <vector>

namespace host::open_dialog {

class FolderModel final : public QAbstractListModel {
public:
    FolderModel();

    void SetListing(Listing listing);

    const std::vector<std::string>& Patterns() const { return patterns_; }

    void SetPatterns(std::vector<std::string> patterns);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override;

    // Null for the row that leads to the parent folder.
    const Entry* EntryAt(int row) const {
        const int i = rows_[static_cast<std::size_t>(row)];
        return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
    }

    // -1 when no row shows that entry.
    int RowOf(std::string_view name) const;

private:
    std::vector<Entry> entries_;
    bool has_parent_ = false;
    std::vector<std::string> patterns_;
    std::vector<int> rows_;
    QIcon parent_icon_, folder_icon_, file_icon_;
};

} // namespace host::open_dialog
