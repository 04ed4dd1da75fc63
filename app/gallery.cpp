#include "app/gallery.h"

#include "app/prefix_sort.h"
#include "rtl/code_page.h"
#include "rtl/natural_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

TRect Offset(const TRect& r, int dy) { return Rect(r.Left, r.Top - dy, r.Right, r.Bottom - dy); }

TRect Inflate(const TRect& r, int by) {
    return Rect(r.Left - by, r.Top - by, r.Right + by, r.Bottom + by);
}

} // namespace

Gallery::Gallery(TForm& form) : form_(form) {
    form_.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (shown_ && button == mbLeft)
            clicked(x, y);
    };
    form_.OnDblClick = [this](TObject*) {
        if (shown_ && selection_ >= 0 && OnOpen)
            OnOpen();
    };
    form_.VertScrollBar->OnScroll = [this](TObject*) {
        if (shown_)
            scrolled();
    };
}

Gallery::~Gallery() {
    form_.OnMouseDown = nullptr;
    form_.OnDblClick = nullptr;
    form_.VertScrollBar->OnScroll = nullptr;
}

gallery::Metrics Gallery::metrics() const {
    const double ratio = form_.DevicePixelRatio();
    gallery::Metrics m;
    m.block = host::BlockSize(factor_, ratio);
    m.gap = host::DevicePixels(kGap, ratio);
    m.name_height = name_height_;
    return m;
}

void Gallery::prepare_font() {
    TCanvas& canvas = *form_.Canvas();
    *canvas.Font = form_.Font;
    canvas.Font->Height =
        static_cast<int>(std::lround(form_.Font.Height * form_.DevicePixelRatio()));
    // A little room above and below the line.
    name_height_ = canvas.TextHeight("Ag") + 2 * host::DevicePixels(2, form_.DevicePixelRatio());
}

void Gallery::draw_text_centred(const TRect& area, const std::string& text) {
    TCanvas& canvas = *form_.Canvas();
    const std::string shown = gallery::ShortenedInTheMiddle(
        text, area.Width(), [&](const std::string& t) { return canvas.TextWidth(t); });
    const host::Size extent = canvas.TextExtent(shown);
    canvas.TextOut(area.Left + (area.Width() - extent.width) / 2,
                   area.Top + (area.Height() - extent.height) / 2, shown);
}

gallery::Layout Gallery::CurrentLayout() const {
    return gallery::Layout(form_.ClientWidth(), static_cast<int>(names_.size()), metrics());
}

int Gallery::Position() const { return form_.VertScrollBar->Position(); }

void Gallery::Show(const std::string& folder, const std::string& name) {
    const bool appearing = !shown_;
    if (appearing) {
        shown_ = true;
        form_.SetDevicePixelSurface(true);
        client_before_ = form_.WindowClientSize();
    }
    folder_ = folder;
    moved_ = false;
    ReadFolder();
    const pair_format::PairListing* pairs = pairs_.Last();
    const auto resolved = pairs != nullptr ? pairs->Resolve(name) : std::nullopt;
    Select(resolved ? std::string(*resolved) : name);
    // The scroll bar is there before the window grows, so that the room it
    // takes is counted.
    lay_out(true);
    const auto room = form_.MaxWindowClientSize();
    if (appearing && !form_.FullScreen() && room) {
        // Room for four tiles by three where the screen has it; given back
        // on leaving. In the window's pixels, names as tall as they are.
        const double ratio = form_.DevicePixelRatio();
        const int name = static_cast<int>(std::ceil(name_height_ / ratio));
        const int width = kGap + 4 * (pair_format::kWidth * factor_ + kGap);
        const int height = kGap + 3 * (pair_format::kHeight * factor_ + name + kGap);
        const int w = std::max(client_before_.width, std::min(width, room->width));
        const int h = std::max(client_before_.height, std::min(height, room->height));
        if (w != client_before_.width || h != client_before_.height)
            form_.SetWindowClientSize(w, h);
    }
    form_.Invalidate();
}

void Gallery::Hide() {
    if (!shown_)
        return;
    shown_ = false;
    wanted_.clear();
    decode_when_idle_.reset();
    watch_.reset();
    watched_.clear();
    watched_first_ = watched_end_ = 0;
    form_.VertScrollBar->SetRange(0);
    form_.SetDevicePixelSurface(false);
    if (!form_.FullScreen() && client_before_.width > 0 && client_before_.height > 0 &&
        form_.WindowClientSize() != client_before_)
        form_.SetWindowClientSize(client_before_.width, client_before_.height);
    form_.Invalidate();
}

void Gallery::ReadFolder() {
    const std::string selected = selection_ >= 0 ? names_[selection_] : std::string();
    names_.clear();
    cache_.Clear();
    wanted_.clear();
    paint_decodes_ = kTilesPerIdleCall;
    watched_first_ = watched_end_ = 0;
    pairs_.Forget();
    if (const pair_format::PairListing* pairs = pairs_.Read(folder_.empty() ? "./" : folder_)) {
        // The order stepping goes in, by sort keys where names have them,
        // all in one buffer so that the sort moves only small entries:
        // 100,000 names then sort in a few milliseconds.
        struct Entry {
            std::string_view name;
            // The key in keys, or for a name without one its shown text in
            // shown, decoded once.
            std::uint32_t at;
            std::uint32_t size;
            bool keyed;
        };
        // What is sorted: the key's first eight bytes, big-endian, zeros
        // after its end (most comparisons end there), and the entry.
        struct Sorted {
            std::uint64_t prefix;
            std::uint32_t entry;
        };
        const std::vector<std::string_view>& listed = pairs->Names();
        std::size_t bytes = 0;
        for (const std::string_view name : listed)
            bytes += name.size();
        // Room for every key as long as its name can make it, and for the
        // eight bytes of a prefix after the last.
        const auto keys = std::make_unique_for_overwrite<char[]>(
            host::kSortKeyBytesPerByte * bytes + sizeof(std::uint64_t));
        std::string shown;
        std::vector<Entry> entries;
        entries.reserve(listed.size());
        std::vector<Sorted> sorted;
        sorted.reserve(listed.size());
        bool all_keyed = true;
        char* out = keys.get();
        // The listing's names lie about its buffer in no order: each is
        // fetched ahead, as are the entries in sorted order further down.
        constexpr std::size_t kAhead = 16;
        for (const std::string_view name : listed) {
            const auto entry = static_cast<std::uint32_t>(entries.size());
            if (entry + kAhead < listed.size())
                __builtin_prefetch(listed[entry + kAhead].data());
            if (char* const end = host::WriteNaturalSortKey(name, out)) {
                const auto size = static_cast<std::size_t>(end - out);
                // Zeros after the key, until the next one is written there.
                std::memset(end, 0, sizeof(std::uint64_t));
                std::uint64_t prefix;
                std::memcpy(&prefix, out, sizeof prefix);
                if constexpr (std::endian::native == std::endian::little)
                    prefix = __builtin_bswap64(prefix);
                sorted.push_back({prefix, entry});
                entries.push_back({name, static_cast<std::uint32_t>(out - keys.get()),
                                   static_cast<std::uint32_t>(size), true});
                out = end;
            } else {
                const auto at = static_cast<std::uint32_t>(shown.size());
                shown += host::ShownName(name);
                sorted.push_back({0, entry});
                entries.push_back({name, at, static_cast<std::uint32_t>(shown.size() - at), false});
                all_keyed = false;
            }
        }
        const char* const all = keys.get();
        const auto less = [&](const Sorted& x, const Sorted& y) {
            const Entry& a = entries[x.entry];
            const Entry& b = entries[y.entry];
            if (!a.keyed || !b.keyed) {
                // A name with a key shows as its bytes.
                const auto as_shown = [&](const Entry& e) {
                    return e.keyed ? e.name : std::string_view(shown).substr(e.at, e.size);
                };
                return host::NaturalLess(a.name, as_shown(a), b.name, as_shown(b));
            }
            if (x.prefix != y.prefix)
                return x.prefix < y.prefix;
            const int c =
                std::string_view(all + a.at, a.size).compare(std::string_view(all + b.at, b.size));
            return c != 0 ? c < 0 : a.name < b.name;
        };
        if (all_keyed) {
            // Keyed names order by their prefixes first: sorted by those a
            // byte at a time, and then each run of one prefix by the rest.
            prefix_sort::SortByPrefix(sorted);
            for (auto run = sorted.begin(); run != sorted.end();) {
                const auto next = std::find_if(
                    run, sorted.end(), [&](const Sorted& e) { return e.prefix != run->prefix; });
                if (next - run > 1)
                    std::sort(run, next, less);
                run = next;
            }
        } else {
            std::sort(sorted.begin(), sorted.end(), less);
        }
        names_.reserve(sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i + 2 * kAhead < sorted.size())
                __builtin_prefetch(&entries[sorted[i + 2 * kAhead].entry]);
            if (i + kAhead < sorted.size())
                __builtin_prefetch(entries[sorted[i + kAhead].entry].name.data());
            names_.emplace_back(entries[sorted[i].entry].name);
        }
    }
    selection_ = names_.empty() ? -1 : 0;
    Select(selected);
    if (shown_) {
        lay_out(true);
        form_.Invalidate();
    }
}

void Gallery::Select(const std::string& name) {
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found != names_.end())
        select(static_cast<int>(found - names_.begin()));
    else if (OnSelect)
        OnSelect();
}

std::string Gallery::SelectedPath() const {
    return selection_ >= 0 ? folder_ + names_[selection_] : std::string();
}

const CorvaleWzCgCl* Gallery::SelectedPicture() {
    const CorvaleWzCgCl* picture = selection_ >= 0 ? load(selection_) : nullptr;
    return picture != nullptr && picture->IsValid() ? picture : nullptr;
}

void Gallery::SetFactor(int factor) {
    factor = std::clamp(factor, 1, kMaxFactor);
    if (factor == factor_)
        return;
    factor_ = factor;
    if (shown_) {
        lay_out(true);
        form_.Invalidate();
    }
}

void Gallery::select(int index) {
    if (names_.empty())
        return;
    index = std::clamp(index, 0, static_cast<int>(names_.size()) - 1);
    if (index != selection_) {
        if (shown_)
            invalidate_tile(selection_);
        selection_ = index;
        if (shown_) {
            invalidate_tile(selection_);
            lay_out(true);
        }
    }
    if (OnSelect)
        OnSelect();
}

bool Gallery::Execute(keys::Command command) {
    using keys::Command;
    moved_ = true;
    paint_decodes_ = 0;
    const gallery::Layout layout = CurrentLayout();
    const int columns = layout.Columns();
    const int count = layout.Count();
    const int screen = layout.RowsPerScreen(form_.ClientHeight()) * columns;
    switch (command) {
    case Command::TileLeft:
        select(selection_ - 1);
        return true;
    case Command::TileRight:
        select(selection_ + 1);
        return true;
    case Command::TileUp:
        if (selection_ >= columns)
            select(selection_ - columns);
        return true;
    case Command::TileDown:
        // Onto the last row's last tile from a column it does not reach.
        if (selection_ / columns < (count - 1) / columns)
            select(std::min(selection_ + columns, count - 1));
        return true;
    case Command::ScreenUp:
        select(selection_ % columns +
               std::max(0, selection_ / columns - screen / columns) * columns);
        return true;
    case Command::ScreenDown:
        select(std::min(count - 1, selection_ + screen));
        return true;
    case Command::FirstTile:
        select(0);
        return true;
    case Command::LastTile:
        select(count - 1);
        return true;
    case Command::OpenTile:
        if (selection_ >= 0 && OnOpen)
            OnOpen();
        return true;
    case Command::TilesLarger:
        SetFactor(factor_ + 1);
        return true;
    case Command::TilesSmaller:
        SetFactor(factor_ - 1);
        return true;
    case Command::TilesActualSize:
        SetFactor(1);
        return true;
    case Command::ReadFolder:
        ReadFolder();
        return true;
    default:
        return false;
    }
}

void Gallery::Wheel(int delta) {
    const gallery::Layout layout = CurrentLayout();
    const long long turned = static_cast<long long>(wheel_) + delta;
    wheel_ = static_cast<int>(turned % 120);
    const long long notches = turned / 120;
    if (notches == 0)
        return;
    // A row a notch, away from the user up.
    const long long to = Position() - notches * layout.RowHeight();
    form_.VertScrollBar->SetPosition(
        static_cast<int>(std::clamp<long long>(to, 0, layout.ContentHeight())));
    scrolled();
}

void Gallery::scrolled() {
    moved_ = true;
    paint_decodes_ = 0;
    // The selection stays in view: onto the nearest row shown whole, in its
    // column.
    const gallery::Layout layout = CurrentLayout();
    if (selection_ >= 0) {
        const int row_height = layout.RowHeight();
        const int position = Position();
        const int first = (std::max(0, position - metrics().gap) + row_height - 1) / row_height;
        const int last = (position + form_.ClientHeight()) / row_height - 1;
        const int columns = layout.Columns();
        const int row = std::clamp(selection_ / columns, first, std::max(first, last));
        const int index = std::min(layout.Count() - 1, row * columns + selection_ % columns);
        if (index != selection_) {
            selection_ = index;
            if (OnSelect)
                OnSelect();
        }
    }
    form_.Invalidate();
}

void Gallery::Resized() {
    if (!shown_)
        return;
    lay_out(true);
    form_.Invalidate();
}

void Gallery::lay_out(bool follow_selection) {
    prepare_font();
    const gallery::Layout layout = CurrentLayout();
    const int before = Position();
    // The bar shows while the gallery does, disabled when all fits.
    form_.VertScrollBar->SetRange(std::max(1, layout.ContentHeight()));
    if (follow_selection && selection_ >= 0)
        form_.VertScrollBar->SetPosition(
            layout.PositionShowing(selection_, moved_ ? Position() : 0, form_.ClientHeight()));
    if (Position() != before)
        form_.Invalidate();
}

void Gallery::clicked(int x, int y) {
    moved_ = true;
    paint_decodes_ = 0;
    const gallery::Layout layout = CurrentLayout();
    if (const auto index = layout.IndexAt(x, y + Position()))
        select(*index);
}

void Gallery::invalidate_tile(int index) {
    if (index < 0)
        return;
    const gallery::Layout layout = CurrentLayout();
    const gallery::Metrics m = metrics();
    const int frame = host::DevicePixels(kFrame, form_.DevicePixelRatio());
    const TRect tile = layout.Tile(index);
    const TRect all = Rect(tile.Left, tile.Top, tile.Right, tile.Bottom + m.name_height);
    form_.InvalidateRect(Offset(Inflate(all, frame + 1), Position()));
}

const CorvaleWzCgCl* Gallery::load(int index) {
    const std::string& name = names_[index];
    if (const CorvaleWzCgCl* kept = cache_.Find(name))
        return kept;
    const AnsiString path(folder_ + name);
    const pair_format::PairListing* pairs = pairs_.Last();
    const auto files = pairs != nullptr ? pairs->FilesOf(name) : std::nullopt;
    gallery::TileStamps stamps;
    stamps.taken = host::FileClockNow();
    auto picture = files ? std::make_unique<CorvaleWzCgCl>(path, *files, true)
                         : std::make_unique<CorvaleWzCgCl>(path);
    // The files' stamps as they were opened, before they were read: a write
    // while they are read leaves other stamps. One that did not open is
    // stamped by its name.
    const std::array opened{picture->PixelFileStamp(), picture->ColourFileStamp()};
    if (files)
        for (std::size_t i = 0; i < stamps.files.size(); ++i)
            stamps.files[i] =
                opened[i] ? opened[i] : host::FileStampOf(folder_ + files->Entries()[i].name);
    return cache_.Put(name, std::move(picture), stamps);
}

gallery::TileStamps Gallery::stamps_of(int index) const {
    gallery::TileStamps stamps;
    stamps.taken = host::FileClockNow();
    const pair_format::PairListing* pairs = pairs_.Last();
    if (const auto files = pairs != nullptr ? pairs->FileNamesOf(names_[index]) : std::nullopt)
        for (std::size_t i = 0; i < files->size(); ++i)
            stamps.files[i] = host::FileStampOf(folder_ + std::string((*files)[i]));
    return stamps;
}

void Gallery::decode_some() {
    if (!shown_)
        return;
    const gallery::Layout layout = CurrentLayout();
    const int first = layout.FirstShown(Position());
    const int end = layout.EndShown(Position(), form_.ClientHeight());
    // Those scrolled away meanwhile wait until they are in view again.
    std::erase_if(wanted_, [&](int index) { return index < first || index >= end; });
    int decoded = 0;
    while (!wanted_.empty() && decoded < kTilesPerIdleCall) {
        const int index = wanted_.front();
        wanted_.erase(wanted_.begin());
        if (cache_.Find(names_[index]) != nullptr)
            continue;
        load(index);
        // Only the picture changes: its name and frame stay as drawn.
        form_.InvalidateRect(Offset(layout.Tile(index), Position()));
        ++decoded;
    }
    if (!wanted_.empty())
        decode_when_idle_->Request();
}

void Gallery::watch_view() {
    std::vector<std::string> paths{folder_};
    const pair_format::PairListing* pairs = pairs_.Last();
    const gallery::Layout layout = CurrentLayout();
    const int first = layout.FirstShown(Position());
    const int end = layout.EndShown(Position(), form_.ClientHeight());
    for (int index = first; pairs != nullptr && index < end; ++index)
        if (const auto files = pairs->FileNamesOf(names_[index]))
            for (const std::string_view file : *files)
                paths.push_back(folder_ + std::string(file));
    if (paths == watched_)
        return;
    watched_ = std::move(paths);
    if (watch_ == nullptr)
        // A pair made, removed, renamed or rewritten: what the grid shows
        // may be another now, so the folder is read and the tiles decoded
        // anew (a screenful is a millisecond or so).
        watch_ = host::CreateFileWatch([this] {
            if (shown_)
                ReadFolder();
        });
    watch_->Watch(watched_);
    // Only the tiles in view are watched: one that comes back into view is
    // looked at once, now that a write would be told, and is read again
    // when its files are not as they were (a look is cheaper than a draw).
    for (int index = first; index < end; ++index) {
        if (index >= watched_first_ && index < watched_end_)
            continue;
        const gallery::TileStamps* kept = cache_.StampsOf(names_[index]);
        if (kept != nullptr && !kept->StillHold(stamps_of(index)))
            cache_.Forget(names_[index]);
    }
    watched_first_ = first;
    watched_end_ = end;
}

void Gallery::draw_tile(int index, int position) {
    const gallery::Layout layout = CurrentLayout();
    TCanvas& canvas = *form_.Canvas();
    const TRect tile = Offset(layout.Tile(index), position);
    const CorvaleWzCgCl* picture = cache_.Find(names_[index]);
    if (picture == nullptr && paint_decodes_ > 0) {
        --paint_decodes_;
        picture = load(index);
    }
    if (picture != nullptr) {
        if (picture->IsValid()) {
            canvas.StretchDraw(tile, picture->GetBitmap());
        } else {
            // A pair listed that does not load: its outline.
            const TColor brush = canvas.Brush->Color;
            canvas.Brush->Color = clWindowText;
            canvas.FrameRect(tile);
            canvas.Brush->Color = brush;
            draw_text_centred(tile, picture->ShortReason());
        }
    } else if (std::find(wanted_.begin(), wanted_.end(), index) == wanted_.end()) {
        wanted_.push_back(index);
        if (decode_when_idle_ == nullptr)
            decode_when_idle_ = host::CreateIdleCall([this] { decode_some(); });
        decode_when_idle_->Request();
    }
    draw_text_centred(Offset(layout.Name(index), position), host::ShownName(names_[index]));
    if (index == selection_) {
        const int frame = host::DevicePixels(kFrame, form_.DevicePixelRatio());
        const TRect around =
            Rect(tile.Left, tile.Top, tile.Right, tile.Bottom + metrics().name_height);
        const TColor brush = canvas.Brush->Color;
        canvas.Brush->Color = clHighlight;
        for (int i = 1; i <= frame; ++i)
            canvas.FrameRect(Inflate(around, i));
        canvas.Brush->Color = brush;
    }
}

void Gallery::Paint() {
    if (!shown_)
        return;
    prepare_font();
    // Before any tile is drawn, so that none kept is drawn stale.
    watch_view();
    const gallery::Layout layout = CurrentLayout();
    const int position = Position();
    const int end = layout.EndShown(position, form_.ClientHeight());
    for (int index = layout.FirstShown(position); index < end; ++index)
        draw_tile(index, position);
}
