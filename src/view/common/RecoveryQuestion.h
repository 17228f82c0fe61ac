#pragma once
// The recovery question, "恢复工程文件": edits that a run which ended
// uncleanly left (UnsavedWorkKeeper's offers), asked one at a time, newest
// first, each naming its work (its name and folder) and when its edits were
// made. Asked on the home page at the start, and before every open of a work
// with offered edits, whatever road it comes by (the works list, 最近打开,
// 打开, a dropped or handed-over file, the command line): before the work
// opens, so that its editor takes no edit and writes no backup first.
//
//   answer                         at the start              before an open
//   "确定"                         that offer is restored    that offer is restored instead
//   "取消"                         declined; the next asked  declined; the work's next asked, then the open goes on
//   Escape, its X, window closed   all put off (next start)  put off; the open goes on (the work from its file)
//
// One question is on screen at a time in the whole program: an open's
// question asked while another is shown closes that one as put off, and the
// road that asked it does not go on; the start's questions are not asked
// while an open's is shown.
//
// Each window that opens works holds one; its seams are the keeper and the
// works centre by default.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "models/works/UnsavedWorkKeeper.h"

class QWidget;

namespace vynoa {

class OpSelDialog;

class RecoveryQuestion : public QObject {
    Q_OBJECT
public:
    // An open as the works centre takes it (UserWorkCenter::WorkOpenType).
    struct Request {
        int type = 0;
        int work_id = -1;
        QString path;
    };
    using Offer = UnsavedWorkKeeper::Offer;

    struct Seams {
        // The offers to ask at the start, and those of a work (its list id,
        // 0 when it has none) or of a project file.
        std::function<QList<Offer>()> offers;
        std::function<QList<Offer>(int work_id, const QString& file)> offers_for;
        // "取消".
        std::function<void(const QString& backup)> decline;
        // The list id of a project file (0: not listed).
        std::function<int(const QString& file)> listed_id;
        // The work open in the editor now is that work or that file (asked
        // already, or opened anyway: it is not asked again).
        std::function<bool(int work_id, const QString& file)> is_open;
    };
    Seams seams;

    explicit RecoveryQuestion(QObject* parent = nullptr);

    // Before an open: `go_on` is called with what to open, at once (within
    // this call) when nothing is offered for it, else once the question is
    // answered: the request itself, or the restore of the offer chosen.
    void BeforeOpen(QWidget* parent, const Request& request, std::function<void(const Request&)> go_on);
    // At the start: every offer in turn; "确定" calls `restore` with the
    // restore of that offer, and the rest wait for the next start.
    void AtStart(QWidget* parent, std::function<void(const Request&)> restore);

    // The question's text for an offer.
    static QString Text(const Offer& offer);
    // The restore of an offer, as an open.
    static Request RestoreOf(const Offer& offer);

private:
    // Asks `offers` in turn: `restore` on "确定", `declined_all` once "取消"
    // declined the last, `put_off` on Escape or a close.
    void Ask(QWidget* parent, QList<Offer> offers, std::function<void(const Offer&)> restore,
             std::function<void()> declined_all, std::function<void()> put_off);
};

}  // namespace vynoa
