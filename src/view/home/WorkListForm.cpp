#include "view/home/WorkListForm.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "view/common/StyleConstants.h"

namespace vynoa {

namespace {

// Qt reads eight-digit colours as #AARRGGBB: 1f is an alpha of 31 out of 255, a white of about 12
// percent.
const QString kLineStyle = QStringLiteral("background-color:#1fffffff;\nborder-width:0.6px;");
const QString kTitleStyle = QStringLiteral("font-size:10px;\ncolor:#a3ffffff;");

QFrame* MakeLine(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(1);
    line->setStyleSheet(kLineStyle);
    return line;
}

}  // namespace

WorkListForm BuildWorkListForm(QWidget* view) {
    view->setFixedSize(kWorkListFormSize);
    auto* layout = new QVBoxLayout(view);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The heights fill the form exactly: header 25, this gap 20 and list 185 make 230. Changing
    // one of them means changing another.
    layout->setSpacing(20);
    layout->setContentsMargins(0, 0, 0, 0);

    WorkListForm form;
    form.header = new QWidget(view);
    form.header->setObjectName(QStringLiteral("widget"));
    form.header->setFixedHeight(25);
    auto* header_layout = new QVBoxLayout(form.header);
    header_layout->setObjectName(QStringLiteral("verticalLayout_2"));
    // Within the header's 25 pixels, two lines of 1 and two gaps of 3 leave 17 for the title bar.
    header_layout->setSpacing(3);
    header_layout->setContentsMargins(0, 0, 0, 0);
    form.line = MakeLine(form.header, "line");
    header_layout->addWidget(form.line);
    form.title_bar = new QWidget(form.header);
    form.title_bar->setObjectName(QStringLiteral("title_bar_parent_layout"));
    form.title_layout = new QHBoxLayout(form.title_bar);
    form.title_layout->setObjectName(QStringLiteral("horizontalLayout"));
    form.title_layout->setSpacing(0);
    form.title_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->addWidget(form.title_bar);
    form.line_2 = MakeLine(form.header, "line_2");
    header_layout->addWidget(form.line_2);
    layout->addWidget(form.header);

    form.content = new QWidget(view);
    form.content->setObjectName(QStringLiteral("content_parent_layout_"));
    form.content->setMinimumWidth(550);
    layout->addWidget(form.content);
    return form;
}

void AddWorkListTitle(QHBoxLayout* title_layout, const QString& text, int width, int spacer_before) {
    if (spacer_before > 0) {
        // The spacer's width is its preferred size, not a fixed gap: being expanding, it takes up
        // spare room in the title bar. The layout owns it.
        title_layout->addSpacerItem(new QSpacerItem(spacer_before, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
    // The label's parent is the title bar, found through the layout, so the layout must already be
    // installed on a widget.
    auto* label = new QLabel(text, title_layout->parentWidget());
    label->setFixedWidth(width);
    label->setStyleSheet(kTitleStyle);
    title_layout->addWidget(label);
}

void AddWorkList(WorkListForm& form, QWidget* stand_in) {
    // Call this once per form: a widget holds one layout, and Qt refuses a second one.
    auto* content = new QVBoxLayout(form.content);
    content->setAlignment(Qt::AlignHCenter);
    content->setSpacing(0);
    content->setContentsMargins(0, 0, 0, 0);

    form.list = new QListWidget(form.content);
    form.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form.list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    form.list->setFixedSize(550, 185);
    form.list->setBackgroundRole(QPalette::Dark);
    form.list->setContextMenuPolicy(Qt::CustomContextMenu);
    form.list->setStyleSheet(kDarkListStyle);
    form.list->verticalScrollBar()->setStyleSheet(kVerticalScrollBarStyle);
    content->addWidget(form.list);

    form.stand_in = stand_in;
    content->addWidget(stand_in);
}

void OpenRowsByKeys(QListWidget* list, const std::function<void(QListWidgetItem*)>& open) {
    // Every binding of the standard key (Return and keypad Enter); only while
    // the list itself has the focus, not a row's rename edit.
    auto* shortcut = new QShortcut(QKeySequence::InsertParagraphSeparator, list);
    shortcut->setContext(Qt::WidgetShortcut);
    // The shortcut is a child of the list and the list is the connection's context, so both end
    // with it. `open` is copied into the lambda, and whatever it refers to must live as long as
    // the list.
    QObject::connect(shortcut, &QShortcut::activated, list, [list, open] {
        QListWidgetItem* item = list->currentItem();
        if (item && !item->isHidden()) {
            open(item);
        }
    });
}

void ShowWorkList(const WorkListForm& form, bool has_rows) {
    form.line->setVisible(has_rows);
    form.line_2->setVisible(has_rows);
    form.title_bar->setVisible(has_rows);
    form.list->setVisible(has_rows);
    form.stand_in->setVisible(!has_rows);
}

bool FilterWorkList(QListWidget* list, const QString& text, const std::function<QString(int row)>& path_of) {
    // Stays false for a list without rows, so an empty list and a search without a match give the
    // same answer.
    bool any_shown = false;
    for (int i = 0; i < list->count(); ++i) {
        const bool shown = IsFoundBySearch(path_of(i), text);
        list->item(i)->setHidden(!shown);
        any_shown = any_shown || shown;
    }
    return any_shown;
}

bool IsFoundBySearch(const QString& path, const QString& text) {
    // Only the last part of the path is searched: for /w/Music/Song.ext, "Song" and ".ext" match,
    // while "Music" and "song" do not.
    return text.isEmpty() || QFileInfo(path).fileName().contains(text, Qt::CaseSensitive);
}

}  // namespace vynoa
