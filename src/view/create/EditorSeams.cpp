#include "view/create/EditorSeams.h"

namespace vynoa {

void ShowAboutDialog(QWidget* window) {
    (void)window;
}

void ShowPreferencesDialog(QWidget* window) {
    (void)window;
}

void ShowFeedbackDialog() {}

}  // namespace vynoa
