#pragma once
// The home page's template works list: one row per template that comes with
// the application, in catalogue order, named after the folder holding its
// project file. A click asks for the template to be opened
// (SlJumpCreation); SearchWorks filters by the project file's name. No
// context menu, selection or rename. UI thread only.
//
// Built by its panel: constructor, then InitView, then InitConnect (which
// asks for the templates). Until a reply arrives, and while no row is
// visible, the "init_tip" image stands in for the list. The home page opens
// on the recent works: the form (titles, list, tips image) is made when this
// list is first shown or one of its parts is asked for, the rows' widgets
// when the list is first shown or a test asks for one. Until then the
// templates, their count and the search's result are kept here.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "view/home/TemplateWorkWidgetContract.h"
#include "view/home/WorkListForm.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vynoa {

class ItemTemplateWorkListWidget;
class ModelProvider;
class TemplateWorkWidgetPresenter;

class TemplateWorkWidget : public QWidget, public TemplateWorkWidgetContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::TemplateWorkWidgetContract::ViewInterface)
public:
    // `hub` (null: the program's hub) must outlive the widget.
    explicit TemplateWorkWidget(QWidget* parent = nullptr, ModelProvider* hub = nullptr);
    ~TemplateWorkWidget() override;

    void InitView() override;
    void InitConnect() override;

    void ShowTemplateWorks(QList<std::shared_ptr<TemplateWorkInfo>> templates) override;

    // Shows the rows whose project file name (suffix included) contains
    // `text`, case-sensitively; all rows for an empty text.
    void SearchWorks(const QString& text);

    // For the panel and for tests; each makes the form if it was not yet.
    QListWidget* ListWidget() const;
    QLabel* TipsLabel() const;
    QWidget* TitleBar() const;
    // Whether the form has been made (tests).
    bool IsFormMade() const { return list_widget_ != nullptr; }

    // Makes the form before the list goes on screen.
    void setVisible(bool visible) override;
    // The row's widget, made now if the list has not been shown yet; null
    // for a row that does not exist.
    ItemTemplateWorkListWidget* RowAt(int row) const;

signals:
    void SlNotifyTemplateWorksCountChange(int count);
    void SlJumpCreation(QString path);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void OnItemClicked(QListWidgetItem* item);

private:
    // The form, filled with the templates kept so far; nothing once made.
    void MakeForm();
    // An item for the next row (the row of `work`), added at the end of the list.
    QListWidgetItem* AppendRowItem(const TemplateWorkInfo& work);
    void SetWorkListVisible(bool has_rows);
    void MakeRows();


    TemplateWorkWidgetPresenter* presenter_ = nullptr;
    WorkListForm form_;
    QLabel* tips_label_ = nullptr;
    QListWidget* list_widget_ = nullptr;
    // Row i's template, and whether the search hides it.
    QList<std::shared_ptr<TemplateWorkInfo>> works_;
    QList<bool> hidden_;
    // What the last delivery or search decided: rows or the tips image.
    bool has_rows_ = false;
    QString search_text_;
};

}  // namespace vynoa
