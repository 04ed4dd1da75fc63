// fmwzcgcl: the viewer's main form, TForm1, the one window that shows a
// picture pair (its components and properties come from fmwzcgcl.dfm).
#pragma once

#include "app/folder_pairs.h"
#include "app/gallery.h"
#include "app/pending_steps.h"
#include "app/picture_view.h"
#include "image/CorvaleWzCgCl.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

#include <memory>
#include <string>

// On Windows <winuser.h> (through vcl/forms.h) makes LoadImage a macro for
// the system's LoadImageA. The form's LoadImage is its own, and no code here
// loads an image resource of the system's, so the name is the form's.
#undef LoadImage

class TForm1 : public TForm {
public: // published: what the form resource names
    TMainMenu* MainMenu1;
    TOpenDialog* OpenDialog1;
    TMenuItem* File1;
    TMenuItem* Open1;
    TMenuItem* Exit1;
    void Open1Click(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormPaint(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

private:
    // Zoom and full screen of the picture shown.
    PictureView FView;
    // The grid of the folder's pairs, shown in place of the picture.
    Gallery FGallery;
    CorvaleWzCgCl* FCgCl; // the picture shown, or tried last; null before the first load
    // The last path given to LoadImage: where the stepping keys start.
    AnsiString FLastPath;
    // Presses of the stepping keys not yet acted on, and the call that acts
    // on them once the viewer is idle again.
    folder_order::PendingSteps FSteps;
    std::unique_ptr<host::IdleCall> FStepWhenIdle;
    // The pairs of the folder stepped through last.
    folder_order::FolderPairs FPairs;
    // The files of the pair last loaded; a change loads it again.
    std::unique_ptr<host::FileWatch> FWatch;
    // Whether the user has been told that the system gives no watch.
    bool FUnwatchedTold = false;

    void DrawPicture();
    void StepThroughFolder(folder_order::Step step);
    void TakeSteps();
    bool TryStep(const std::string& folder, const std::string& current, const std::string& name);
    // LoadImage with the picture of path read already, or null to read it.
    bool LoadImage(AnsiString path, std::unique_ptr<CorvaleWzCgCl> picture);
    void WatchPair();
    void ShowGallery();
    // Back from the gallery to the picture view, showing path.
    void LeaveGallery(const AnsiString& path);
    void GalleryCaption();

public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;
    bool LoadImage(AnsiString path);
    PictureView& View() { return FView; }
    Gallery& GalleryView() { return FGallery; }

    void Dispatch(void* Message) override;
    virtual void WMDropFiles(TMessage& Message);
};

extern TForm1* Form1;
