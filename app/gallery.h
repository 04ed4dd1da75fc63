// The gallery: every pair of a folder as a grid of tiles on the form, in the
// order stepping goes, one of them selected. It draws through the form's
// canvas on a surface of device pixels, decodes tiles only as they come into
// view (a new grid's first screen in the paint that shows it, the rest a few
// in each idle call), and keeps them in a bounded cache.
#pragma once

#include "app/folder_pairs.h"
#include "app/gallery_layout.h"
#include "app/keys.h"
#include "app/tile_cache.h"
#include "vcl/forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Gallery {
public:
    static constexpr int kMaxFactor = 8;
    // Tiles decoded in one idle call: about 15 us each, so that a key
    // waits for no more than a quarter of a millisecond.
    static constexpr int kTilesPerIdleCall = 16;
    // In the window's pixels; scaled to device pixels with the tiles.
    static constexpr int kGap = 8;
    static constexpr int kFrame = 2;

    // Takes the form's OnMouseDown, OnDblClick and its scroll bar's
    // OnScroll; lives no longer than the form.
    explicit Gallery(TForm& form);
    ~Gallery();
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    bool Shown() const { return shown_; }
    // Shows the pairs of folder (which ends in its delimiter, or is empty for
    // the working folder) with name selected, or the first when it is not
    // one of them. The form's surface is of device pixels while shown.
    void Show(const std::string& folder, const std::string& name);
    void Hide();
    // Reads the folder again; the selection stays with its pair where it is
    // still there.
    void ReadFolder();
    // Selects the pair of name, when it is one of the folder's.
    void Select(const std::string& name);

    // What a key of the gallery's does; false for a command it does not take.
    bool Execute(keys::Command command);
    // The wheel: 120ths of a notch, positive away from the user.
    void Wheel(int delta);
    // The client area has another size: the grid reflows.
    void Resized();
    // Draws the grid where the canvas's clip lets it.
    void Paint();

    const std::string& Folder() const { return folder_; }
    const std::vector<std::string>& Names() const { return names_; }
    // The selected tile; -1 when the folder has no pairs.
    int Selection() const { return selection_; }
    // The selected pair's path, as stepping would name it; empty for none.
    std::string SelectedPath() const;
    // The selected pair's picture when it is decoded and valid.
    const CorvaleWzCgCl* SelectedPicture();
    int Factor() const { return factor_; }
    void SetFactor(int factor);
    int Position() const;
    gallery::Layout CurrentLayout() const;
    const gallery::TileCache& Cache() const { return cache_; }

    // Enter, g or a double click: the selected pair is to be shown.
    std::function<void()> OnOpen;
    // The selection moved, or the folder's pairs changed.
    std::function<void()> OnSelect;

private:
    gallery::Metrics metrics() const;
    // The form's font on the canvas at the surface's device pixels, and the
    // height of a line of names in it.
    void prepare_font();
    void draw_text_centred(const TRect& area, const std::string& text);
    void select(int index);
    // The scroll bar's range for the grid, and the position that keeps the
    // selection in view.
    void lay_out(bool follow_selection);
    void scrolled();
    void clicked(int x, int y);
    // Decodes a few of the tiles in view that are not decoded yet.
    void decode_some();
    const CorvaleWzCgCl* load(int index);
    // The stamps of the pair's files as they are now.
    gallery::TileStamps stamps_of(int index) const;
    void invalidate_tile(int index);
    void draw_tile(int index, int position);
    // The folder's names and the files of the tiles in view, for changes;
    // a kept tile that has come into view since is read again if its files
    // were written while they were not watched.
    void watch_view();

    TForm& form_;
    bool shown_ = false;
    std::string folder_;
    std::vector<std::string> names_;
    folder_order::FolderPairs pairs_;
    int selection_ = -1;
    int factor_ = 1;
    int wheel_ = 0;
    int name_height_ = 16;
    // Until the user moves about, the grid is laid out as if scrolled from
    // its top: the window may still be growing for it.
    bool moved_ = false;
    gallery::TileCache cache_;
    // Tiles seen in view but not decoded yet, in the order they were drawn.
    std::vector<int> wanted_;
    // How many tiles paints may still decode themselves: a grid new on the
    // window comes up whole in one paint, rather than its names first and
    // then its tiles. None once the user moves: then keys come first.
    int paint_decodes_ = 0;
    std::unique_ptr<host::IdleCall> decode_when_idle_;
    std::unique_ptr<host::FileWatch> watch_;
    std::vector<std::string> watched_;
    // The tiles whose files are watched: [first, end).
    int watched_first_ = 0;
    int watched_end_ = 0;
    // The window's client size before the gallery grew it.
    host::Size client_before_;
};
