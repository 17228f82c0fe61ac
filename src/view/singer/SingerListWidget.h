#pragma once
// The editor's singer list dock: one row per singer of the catalogue, in
// catalogue order, narrowed by a gender tab (全部, 男歌手, 女歌手), the
// starred-only box and a name search (case-sensitive, as typed). Rows are
// built once; a star is saved at once through the presenter. The filter runs
// when the tab, the box or the search text changes, never after a star
// change, so a row unstarred under the starred-only box stays until then.
// UI thread only.

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "view/singer/SingerListContract.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vynoa {

namespace Ui {
class SingerListWidget;
}

class ItemSingerListWidget;
class SingerListWidgetPresenter;
class SingerSearchWidget;

class SingerListWidget : public QWidget, public SingerListContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::SingerListContract::ViewInterface)
public:
    // Gender tab ids in the tab group.
    enum GenderTab { kAllTab = 0, kMaleTab = 1, kFemaleTab = 2 };
    // Shown while the starred-only box leaves no row.
    static const QString kEmptyCollectionText;  // "暂未收藏任何歌手"

    // Builds the form and the presenter; the owner then calls InitView and
    // InitConnect.
    explicit SingerListWidget(QWidget* parent = nullptr);
    ~SingerListWidget() override;

    // The tab group and the connections.
    void InitView() override;
    // The filters, then the rows from the catalogue.
    void InitConnect() override;
    void ShowSingerList(const QList<std::shared_ptr<AISinger>>& singers) override;

    // Shows exactly the rows that pass every filter; with the starred-only
    // box checked, shows the empty label when none does.
    void RefreshSingerFilter();

    // For tests and the editor window.
    QListWidget* ListWidget() const;
    // The row of the list's item `index`.
    ItemSingerListWidget* RowAt(int index) const;
    QButtonGroup* GenderGroup() const { return gender_group_; }
    QCheckBox* CollectedBox() const;
    SingerSearchWidget* SearchWidget() const;
    QLabel* EmptyCollectionLabel() const;

private slots:
    void SlGenderGroupToggled(QAbstractButton* btn, bool checked);
    void SlAllCollectedChanged(int state);
    void SlTextChanged();
    void SlSingerItemCollectStateChange(QString singer_id);
    void SlPreparedSingerAvatarSuccess(QString singer_id);

private:
    using Filter = bool (SingerListWidget::*)(QListWidgetItem*, ItemSingerListWidget*) const;

    bool FilterByGender(QListWidgetItem* item, ItemSingerListWidget* row) const;
    bool FilterByCollected(QListWidgetItem* item, ItemSingerListWidget* row) const;
    bool FilterBySearchText(QListWidgetItem* item, ItemSingerListWidget* row) const;

    std::unique_ptr<Ui::SingerListWidget> ui_;
    SingerListWidgetPresenter* presenter_ = nullptr;  // child of this widget
    QButtonGroup* gender_group_ = nullptr;
    // Applied in ascending key order; the first that fails hides the row.
    QMap<int, Filter> filter_map_;
    // The row of each list item, in item order (rows are only appended), so
    // the filter does not look each one up through the view.
    QList<ItemSingerListWidget*> rows_;
    // Whether each row is hidden, in item order, as the filter last left it:
    // only the filter hides rows, so the list need not be asked (it searches
    // its hidden rows for every answer).
    std::vector<bool> row_hidden_;
    int gender_id_ = kAllTab;
    QString search_text_;
};

}  // namespace vynoa
