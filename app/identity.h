// Who the viewer is to the desktop and the terminal. The entry tells the
// application before the toolkit starts; tests that start the toolkit as the
// entry does tell it too.
#pragma once

#include "vcl/forms.h"

void SetViewerIdentity(TApplication& application);
