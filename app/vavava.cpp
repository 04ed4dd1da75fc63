#include "app/fmwzcgcl.h"
#include "win/win_main.h"

int WinMain(HINSTANCE, HINSTANCE, char*, int) {
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}
