/*
 * Sets the title, desktop name and version of the application passed in.
 */
#include "app/identity.h"

void SetViewerIdentity(TApplication& application) {
    application.Title = "vavava";
    // The launcher's name, org.vavava.vavava.desktop.
    application.DesktopName = "org.vavava.vavava";
    application.Version = VAVAVA_VERSION;
}
