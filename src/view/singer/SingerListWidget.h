#pragma once
// The editor's singer list dock: one row per singer of the catalogue, in
// catalogue order, narrowed by a gender tab (全部, 男歌手, 女歌手), the
// starred-only box and a name search (case-sensitive, as typed). A star is
// saved at once through the presenter. The filter runs when the tab, the box
// or the search text changes, never after a star change, so a row unstarred
// under the starred-only box stays until then. UI thread only.
//
// The list holds one light entry per singer (`SingerListItem`: size, name,
// favourite state, for the list's layout and for screen readers); a row's
// widget is made when its entry first comes into view and placed over it by
// the dock, so a catalogue of thousands opens and filters at about the cost
// of a plain list of names. Rows that left the view are hidden and kept for
// their return, up to a bound; beyond it the farthest are deleted. Filtering
// hides and shows entries; it never rebuilds a row.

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
class SingerListItem;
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
    // The starred-only box's name for screen readers (it shows a star only).
    static const QString kCollectedBoxName;  // "只看收藏"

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
    // The row of the list's item `index`, made now if it was not yet (null
    // past the end). Valid until the list next scrolls, filters or grows.
    ItemSingerListWidget* RowAt(int index) const;
    // The row of item `index` if it is made, else null.
    ItemSingerListWidget* MadeRowAt(int index) const;
    // How many rows are made (shown or kept).
    int MadeRowCount() const;
    // Rows kept beyond those in view.
    static constexpr int kMaxKeptRows = 64;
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
    // An entry's check state changed from outside its row (a screen
    // reader's toggle, the space key on the list): the row's star follows,
    // as if clicked.
    void SlItemChanged(QListWidgetItem* item);

protected:
    // The list's viewport shown or resized: rows for what is in view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Filter = bool (SingerListWidget::*)(const SingerListItem& item) const;

    bool FilterByGender(const SingerListItem& item) const;
    bool FilterByCollected(const SingerListItem& item) const;
    bool FilterBySearchText(const SingerListItem& item) const;

    SingerListItem* ItemAt(int index) const;
    // Makes the row of item `index` (hidden) and places it.
    ItemSingerListWidget* MakeRow(int index) const;
    // Puts the made row of item `index` over its entry when the entry is
    // shown and in view, and hides it otherwise.
    void PlaceRow(int index) const;
    // Places every made row, makes the missing rows in view, then drops the
    // rows farthest from the view. Nothing while the list is not visible:
    // its viewport's show places them.
    void PlaceRows();
    // PlaceRows once this turn of the event loop has done what it is doing:
    // a filter or new entries, whose layout the list does before its paint
    // anyway, place the rows once for all the changes of the turn.
    void PlaceRowsSoon();
    // Deletes the hidden rows farthest from the view beyond kMaxKeptRows.
    void DropFarRows(const std::vector<int>& in_view);
    // The indexes of the shown entries in view, top to bottom.
    std::vector<int> IndexesInView() const;

    std::unique_ptr<Ui::SingerListWidget> ui_;
    SingerListWidgetPresenter* presenter_ = nullptr;  // child of this widget
    QButtonGroup* gender_group_ = nullptr;
    // Applied in ascending key order; the first that fails hides the row.
    QMap<int, Filter> filter_map_;
    // The made row of each list item, in item order (items are only
    // appended), null where none is made.
    mutable std::vector<ItemSingerListWidget*> rows_;
    // Indexes of the made rows, in the order they were made.
    mutable std::vector<int> made_;
    // Whether each row is hidden, in item order, as the filter last left it:
    // only the filter hides rows, so the list need not be asked (it searches
    // its hidden rows for every answer).
    std::vector<bool> row_hidden_;
    bool placing_ = false;
    bool place_again_ = false;
    bool rows_due_ = false;
    int gender_id_ = kAllTab;
    QString search_text_;
};

}  // namespace vynoa
