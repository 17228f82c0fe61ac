#pragma once
// What the recent and the template works lists' forms share: a 550 x 230
// view holding the header (a line, the column titles, a second line) above
// the content area, the list widget with its dark look, the switch between
// the list and what stands in for it while no row is visible, and the search
// by file name. UI thread only.

#include <QSize>
#include <QString>

#include <functional>

class QFrame;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace vynoa {

// The form's view, and one row of either list.
inline constexpr QSize kWorkListFormSize{550, 230};
inline constexpr QSize kWorkListRowSize{550, 40};

struct WorkListForm {
    QWidget* header = nullptr;  // "widget", 25 px high
    QFrame* line = nullptr;
    QWidget* title_bar = nullptr;  // "title_bar_parent_layout"
    QHBoxLayout* title_layout = nullptr;
    QFrame* line_2 = nullptr;
    QWidget* content = nullptr;  // "content_parent_layout_", at least 550 wide
    QListWidget* list = nullptr;  // made by AddWorkList
    QWidget* stand_in = nullptr;
};

// Builds the form on `view` (fixed to 550 x 230), its title bar still empty.
WorkListForm BuildWorkListForm(QWidget* view);

// Appends a column title `width` pixels wide, after an expanding spacer of
// `spacer_before` pixels (none for 0).
void AddWorkListTitle(QHBoxLayout* title_layout, const QString& text, int width, int spacer_before);

// Lays out the content area: the list (550 x 185, no horizontal scroll bar,
// the dark list and thin scroll-bar styles, a custom context menu policy)
// above `stand_in`, a child of the content area.
void AddWorkList(WorkListForm& form, QWidget* stand_in);

// Return or Enter while the list has the focus opens its current row as a
// click on it does (`open`, given the row's item; nothing for a hidden or
// no current row).
void OpenRowsByKeys(QListWidget* list, const std::function<void(QListWidgetItem*)>& open);

// Rows shown: the header's lines and titles and the list; else the stand-in.
void ShowWorkList(const WorkListForm& form, bool has_rows);

// The search of both lists: hides every row whose project file's name
// (suffix included; `path_of` gives a row's path) does not contain `text`,
// case-sensitively, and shows the others (all of them for an empty text).
// Whether any row is shown.
bool FilterWorkList(QListWidget* list, const QString& text, const std::function<QString(int row)>& path_of);
// Whether the search for `text` shows the work at `path`.
bool IsFoundBySearch(const QString& path, const QString& text);

}  // namespace vynoa
