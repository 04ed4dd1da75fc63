#include "app/fmwzcgcl.h"

#include "app/keys.h"
#include "app/step_order.h"
#include "image/pair_format.h"
#include "rtl/code_page.h"
#include "rtl/file_path.h"
#include "vcl/clipbrd.h"
#include "win/shell.h"

#include <algorithm>
#include <iostream>

TForm1* Form1 = nullptr;

namespace {

const host::MethodTable& PublishedMethods() {
    static const host::MethodTable methods = {
        {"Open1Click", host::NotifyMethod(&TForm1::Open1Click)},
        {"Exit1Click", host::NotifyMethod(&TForm1::Exit1Click)},
        {"FormShow", host::NotifyMethod(&TForm1::FormShow)},
        {"FormResize", host::NotifyMethod(&TForm1::FormResize)},
        {"FormPaint", host::NotifyMethod(&TForm1::FormPaint)},
        {"FormCreate", host::NotifyMethod(&TForm1::FormCreate)},
        {"FormClose", host::CloseMethod(&TForm1::FormClose)},
        {"FormKeyDown", host::KeyMethod(&TForm1::FormKeyDown)},
    };
    return methods;
}

} // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner, "TForm1", PublishedMethods()), MainMenu1(Published<TMainMenu>("MainMenu1")),
      OpenDialog1(Published<TOpenDialog>("OpenDialog1")), File1(Published<TMenuItem>("File1")),
      Open1(Published<TMenuItem>("Open1")), Exit1(Published<TMenuItem>("Exit1")), FView(*this),
      FGallery(*this) {
    FCgCl = nullptr;
    // In the gallery the wheel scrolls the grid; else it is the view's.
    OnMouseWheel = [this, view = OnMouseWheel](TObject* sender, TShiftState shift, int delta,
                                               bool& handled) {
        if (FGallery.Shown()) {
            handled = true;
            FGallery.Wheel(delta);
        } else if (view) {
            view(sender, shift, delta, handled);
        }
    };
    FGallery.OnOpen = [this] { LeaveGallery(FGallery.SelectedPath()); };
    FGallery.OnSelect = [this] { GalleryCaption(); };
    SetCaption("vavaVA");
    DragAcceptFiles(Handle(), TRUE);
}

TForm1::~TForm1() {
    if (FCgCl != nullptr)
        delete FCgCl;
    FCgCl = nullptr;
}

bool TForm1::LoadImage(AnsiString path) { return LoadImage(path, nullptr); }

bool TForm1::LoadImage(AnsiString path, std::unique_ptr<CorvaleWzCgCl> picture) {
    FLastPath = path;
    if (FCgCl != nullptr) {
        delete FCgCl;
        // A constructor that throws below must not leave the destroyed picture
        // for the painting handlers and the destructor.
        FCgCl = nullptr;
    }
    FCgCl = picture != nullptr ? picture.release() : new CorvaleWzCgCl(path);
    WatchPair();
    if (FCgCl->IsValid()) {
        Canvas()->Draw(0, 0, FCgCl->GetBitmap());
        FView.SetPicture(Rect(0, 0, FCgCl->GetBitmap()->Width(), FCgCl->GetBitmap()->Height()));
        SetCaption("vavaVA - " + path);
        return true;
    }
    Canvas()->Brush->Color = clBtnFace;
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    FView.SetPicture({});
    SetCaption("vavaVA");
    // Each name given is answered, in cgcl's words; the stepping keys load
    // only pairs found valid, so those they pass over say nothing.
    if (!path.IsEmpty()) {
        const std::string why = pair_format::LineFromFaults(path.str(), FCgCl->Faults());
        std::cerr << host::EscapedForTerminal("vavava: " + why) + "\n" << std::flush;
    }
    return false;
}

void TForm1::DrawPicture() {
    if (FGallery.Shown())
        FGallery.Paint();
    else if (FCgCl != nullptr && FCgCl->IsValid())
        Canvas()->Draw(0, 0, FCgCl->GetBitmap());
}

void TForm1::FormCreate(TObject*) {
    // "--" first: the name after it is taken as it is, even "--help".
    const AnsiString path = ParamStr(1) == "--" ? ParamStr(2) : ParamStr(1);
    if (LoadImage(path))
        OpenDialog1->FileName = path;
}

void TForm1::FormShow(TObject*) { DrawPicture(); }

void TForm1::FormPaint(TObject*) { DrawPicture(); }

void TForm1::FormResize(TObject*) {
    if (FGallery.Shown())
        FGallery.Resized();
    else
        DrawPicture();
}

void TForm1::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    using folder_order::Step;
    using keys::Command;
    const std::optional<Command> command =
        keys::CommandOf(Key, Shift, FGallery.Shown() ? keys::Where::Gallery : keys::Where::Picture);
    if (!command)
        return;
    Key = 0;
    if (FGallery.Shown() && FGallery.Execute(*command))
        return;
    switch (*command) {
    case Command::Next:
        StepThroughFolder(Step::Next);
        break;
    case Command::Previous:
        StepThroughFolder(Step::Previous);
        break;
    case Command::First:
        StepThroughFolder(Step::First);
        break;
    case Command::Last:
        StepThroughFolder(Step::Last);
        break;
    case Command::ZoomIn:
        FView.SetZoom(FView.Zoom() + 1);
        break;
    case Command::ZoomOut:
        FView.SetZoom(FView.Zoom() - 1);
        break;
    case Command::ActualSize:
        FView.SetZoom(1);
        break;
    case Command::ToggleFullScreen:
        FView.SetFullScreen(!FView.FullScreen());
        break;
    case Command::LeaveFullScreen:
        FView.SetFullScreen(false);
        break;
    case Command::Copy:
        // The picture as it is, at 1x.
        if (FGallery.Shown()) {
            if (const CorvaleWzCgCl* selected = FGallery.SelectedPicture())
                Clipboard()->Assign(selected->GetBitmap());
        } else if (FCgCl != nullptr && FCgCl->IsValid()) {
            Clipboard()->Assign(FCgCl->GetBitmap());
        }
        break;
    case Command::Reload:
        LoadImage(FLastPath);
        break;
    case Command::ShowGallery:
        ShowGallery();
        break;
    case Command::LeaveGallery:
        LeaveGallery(FLastPath);
        break;
    default: // the view's from the wheel, the menu's, and the gallery's own
        break;
    }
}

void TForm1::ShowGallery() {
    // The folder of the last name given, with its pair selected; with none,
    // the working folder.
    const std::string last = FLastPath.str();
    FGallery.Show(std::string(host::FolderPart(last)),
                  std::string(host::NamePart(ChangeFileExt(FLastPath, ".cg").str())));
}

void TForm1::LeaveGallery(const AnsiString& path) {
    if (!FGallery.Shown())
        return;
    FGallery.Hide();
    // Shown as it is now: it may have changed while the grid was up.
    LoadImage(path);
}

void TForm1::GalleryCaption() {
    if (!FGallery.Shown())
        return;
    const std::string path = FGallery.SelectedPath();
    SetCaption(path.empty() ? AnsiString("vavaVA") : "vavaVA - " + AnsiString(path));
}

void TForm1::StepThroughFolder(folder_order::Step step) {
    // Every press counts, but only the picture where the presses end is
    // loaded: those that come before the viewer is idle again (a held key's
    // repeats) are taken together.
    FSteps.Add(step);
    if (FStepWhenIdle == nullptr)
        FStepWhenIdle = host::CreateIdleCall([this] { TakeSteps(); });
    FStepWhenIdle->Request();
}

void TForm1::TakeSteps() {
    folder_order::PendingSteps steps;
    std::swap(steps, FSteps);
    const std::string last = FLastPath.str();
    const std::string folder(host::FolderPart(last));
    // Every name of a pair loads the pixel file the loader finds for it, and
    // the listing names the pair by that file alone: "A1.cg" given for
    // "A1.CG", or "C.CG" given beside "C.cg", is at that one place.
    const std::string derived(host::NamePart(ChangeFileExt(FLastPath, ".cg").str()));
    const pair_format::PairListing* pairs = nullptr;
    std::string current;
    std::optional<folder_order::Route> route;
    // A press counts only pairs that a look at their files finds valid. A
    // file the kept listing names but that is gone means the folder changed
    // unseen: it is read again, and the presses counted anew.
    for (bool again = false;; again = true) {
        if ((pairs = FPairs.Read(folder)) == nullptr)
            return;
        current = pairs->Resolve(derived).value_or(derived);
        bool gone = false;
        route =
            folder_order::Route::Plan(pairs->Names(), current, steps, [&](std::string_view name) {
                const auto files = pairs->FileNamesOf(name);
                const auto look = files ? pair_format::LookAtPair(folder + std::string((*files)[0]),
                                                                  folder + std::string((*files)[1]))
                                        : pair_format::PairLook::Missing;
                gone = gone || look == pair_format::PairLook::Missing;
                return look == pair_format::PairLook::Valid;
            });
        if (!gone || again)
            break;
        FPairs.Forget();
    }
    if (!route || TryStep(folder, current, route->landing))
        return;
    // A pair found valid did not load after all: the folder may have changed
    // unseen, so it is read again before the search goes on.
    FPairs.Forget();
    if ((pairs = FPairs.Read(folder)) != nullptr) {
        folder_order::StepOrder onward(pairs->Names(), route->landing, route->onward);
        while (const auto name = onward.Next())
            if (TryStep(folder, current, *name))
                return;
    }
    for (const std::string& name : route->back)
        if (TryStep(folder, current, name))
            return;
}

bool TForm1::TryStep(const std::string& folder, const std::string& current,
                     const std::string& name) {
    if (name == current && FCgCl != nullptr && FCgCl->IsValid())
        return true; // already there
    // Pairs that are not valid are passed over; the one to show is loaded
    // the one way any picture is, and only once, its files where the
    // listing found them.
    const AnsiString path(folder + name);
    const pair_format::PairListing* pairs = FPairs.Last();
    const auto files = pairs != nullptr ? pairs->FilesOf(name) : std::nullopt;
    auto picture = files ? std::make_unique<CorvaleWzCgCl>(path, *files)
                         : std::make_unique<CorvaleWzCgCl>(path);
    if (!picture->IsValid())
        return false;
    LoadImage(path, std::move(picture));
    return true;
}

void TForm1::WatchPair() {
    // The names the loader looks for and those it found, so that a file that
    // takes either place is seen.
    std::vector<std::string> files;
    if (!FLastPath.IsEmpty())
        for (const AnsiString& name :
             {ChangeFileExt(FLastPath, ".cg"), ChangeFileExt(FLastPath, ".cl"),
              FCgCl->PixelFileName(), FCgCl->ColourFileName()})
            if (std::find(files.begin(), files.end(), name.str()) == files.end())
                files.push_back(name.str());
    if (FWatch == nullptr)
        FWatch = host::CreateFileWatch([this] {
            // The gallery shows the pair again as it is when it is left.
            if (!FGallery.Shown())
                LoadImage(FLastPath);
        });
    FWatch->Watch(files);
    // Once: without a watch the user reloads by hand, every time.
    const std::string why = files.empty() || FUnwatchedTold ? std::string() : FWatch->Trouble();
    if (!why.empty()) {
        FUnwatchedTold = true;
        std::cerr << host::EscapedForTerminal("vavava: cannot watch " + FLastPath.str() +
                                              " for changes: " + why +
                                              "; press r to show it again") +
                         "\n"
                  << std::flush;
    }
}

void TForm1::Open1Click(TObject*) {
    OpenDialog1->Filter = "CG Files(*.cg)|*.cg";
    if (OpenDialog1->Execute()) {
        FGallery.Hide();
        LoadImage(OpenDialog1->FileName);
    }
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::Dispatch(void* Message) {
    switch (static_cast<TMessage*>(Message)->Msg) {
    case WM_DROPFILES:
        WMDropFiles(*static_cast<TMessage*>(Message));
        break;
    default:
        TForm::Dispatch(Message);
    }
}

void TForm1::WMDropFiles(TMessage& Message) {
    const auto drop = reinterpret_cast<HDROP>(Message.WParam);
    FGallery.Hide();
    try {
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Ask for the length first: a fixed buffer would cut a long name
            // and load some other file than the one dropped.
            const UINT length = DragQueryFileA(drop, i, nullptr, 0);
            AnsiString name;
            name.SetLength(static_cast<int>(length) + 1);
            name.SetLength(static_cast<int>(DragQueryFileA(drop, i, name.data(), length + 1)));
            if (LoadImage(name))
                break;
        }
    } catch (...) {
        DragFinish(drop);
        throw;
    }
    DragFinish(drop);
}
