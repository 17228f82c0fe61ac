#include "view/create/EditorSeams.h"

#include "view/create/AboutVnDialog.h"
#include "view/create/FeedbackDialog.h"

namespace vynoa {

void ShowAboutDialog(QWidget* window) {
    // Modal through its form; deletes itself when closed.
    (new AboutVnDialog(window))->show();
}

void ShowPreferencesDialog(QWidget* window) {
    (void)window;
}

void ShowFeedbackDialog() {
    // Deletes itself when exec() returns.
    (new FeedbackDialog(nullptr))->exec();
}

}  // namespace vynoa
