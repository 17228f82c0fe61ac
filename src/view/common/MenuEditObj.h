#pragma once
// The edit-tool palette: a small row of tool images that pops up under the
// pointer on a right press into an empty spot of the piano roll or of a
// parameter panel. The user keeps the button down, slides onto a tool and
// releases; the tool under the pointer becomes the current tool of that
// editing area (its kind). The current tool of each kind lasts as long as
// the program runs and is not saved.
//
// The tools are the ToolType values (kToolNone for none), the kinds
// (`Kind`) are named below; ToolsOfKind lists what each kind's palette offers. At start the
// general and note kinds hold the pointer, the pitch and parameter kinds
// the pen.
//
// One instance per process, made on first use without a parent and deleted
// when the application is about to quit (never by a static destructor, which
// would run after QApplication is gone). UI thread only.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "view/common/ToolType.h"

namespace vynoa {

class MenuEditObj : public QWidget {
public:
    // The editing areas, each with its own current tool.
    enum Kind : int { kGeneralKind = 0, kNoteKind = 1, kPitchKind = 2, kParamsKind = 3 };

    static MenuEditObj* GetInstance();
    // The palette when it was made, else null (nothing is made).
    static MenuEditObj* Existing();
    ~MenuEditObj() override;

    // Opens the palette for `kind` with its top-left corner 15 pixels left
    // of and above the pointer (so the pointer lands on the first tool) and
    // tracks the pointer there; true.
    bool PopupAt(int kind, QPointF global_pos);
    // False when the palette is hidden (the caller handles the move itself);
    // otherwise highlights the tool under the pointer, which stays the
    // chosen one when the pointer leaves the palette, and returns true.
    bool HoverAt(QPointF global_pos);
    // False when the palette is hidden; otherwise hides it, makes the chosen
    // tool (if any) the current tool of the open kind and returns true: the
    // caller announces a tool change.
    bool CloseAndApply();

    // The current tool of `kind`; the pointer for a kind that has none.
    int GetTool(int kind) const { return current_tools.value(kind, kToolPointer); }
    void SetTool(int kind, int tool) { current_tools.insert(kind, tool); }
    // Every kind back to the tool it starts with.
    void ResetTools();

    // What the palette shows, for the views' tests and UI automation.
    int HoveredTool() const { return hovered_tool; }
    int OpenKind() const { return kind; }
    // The tool items in their order (object names "tool_<n>").
    QList<QWidget*> ToolItems() const;
    int ToolOfItem(QWidget* item) const { return item_tools.value(item, kToolNone); }
    // Whether `item` shows the highlight.
    bool IsItemHighlighted(QWidget* item) const;
    // The tools a palette of `kind` offers, in order.
    static QList<int> ToolsOfKind(int kind);

private:
    MenuEditObj();
    void RebuildItems();
    QString ItemStyle(int index, int count, int tool, bool highlighted) const;

    const QString normal_style;
    const QString hover_style;
    const QString left_edge;
    const QString right_edge;
    QMap<int, QString> tool_icons;
    QMap<int, int> current_tools;
    QMap<QWidget*, int> item_tools;
    int hovered_tool = kToolNone;
    int kind = kGeneralKind;
};

}  // namespace vynoa
