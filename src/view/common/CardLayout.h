#pragma once
// Lays its items on top of each other like a fanned deck of cards: all the
// same size, each further one shifted right and down by the spacing, the
// whole fan filling the rectangle. With spacing 0 they coincide (the QR-code
// login dialog's image and overlay). An unset spacing counts as 0.

#include <QLayout>
#include <QList>

namespace vynoa {

class CardLayout : public QLayout {
    Q_OBJECT
public:
    explicit CardLayout(QWidget* parent = nullptr);
    // Deletes the items, not the widgets they manage.
    ~CardLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The shift between two cards: spacing() is -1 while unset.
    int Shift() const;

    QList<QLayoutItem*> item_list_;
};

}  // namespace vynoa
