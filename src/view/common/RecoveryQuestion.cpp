/*
 * Asks whether offered backups of unsaved edits should be restored, either before a work opens or
 * at the start. BeforeOpen and AtStart collect the offers and give Ask a callback for each
 * outcome: restore, all declined, put off. Ask opens a dialog and returns without waiting, so the
 * chosen callback runs later, from the dialog's finished signal. The question on screen is shared
 * by all instances through Current(), and a newer question silences the callbacks of the older
 * one.
 */
#include "view/common/RecoveryQuestion.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <memory>

#include "models/log/AppLogLine.h"
#include "models/works/UserWorkCenter.h"
#include <QPushButton>

#include "view/common/DialogSetUp.h"
#include "view/common/OpSelDialog.h"

namespace vynoa {
namespace {

const QString kTitle = QStringLiteral("恢复工程文件");
const QString kQuestion = QStringLiteral("检测到程序意外退出，是否打开并恢复上次编辑的工程文件？");
const QString kUnnamed = QStringLiteral("未命名工程");
// A folder longer than this is shortened in its middle.
constexpr int kMaxFolderChars = 60;

void Log(const QString& text) {
    qInfo().noquote() << APP_LOG_LINE("LOG_CAT_WORK", text);
}

// The question on screen, in the whole program, and whether its road is
// still waiting for its answer.
struct Shown {
    // Becomes null by itself once the dialog is destroyed, so it needs no clearing after an
    // answer.
    QPointer<OpSelDialog> dialog;
    std::shared_ptr<bool> waiting;
};

Shown& Current() {
    static Shown shown;
    return shown;
}

bool IsEditorOpen(int type) {
    return type == UserWorkCenter::USER_WORK || type == UserWorkCenter::FILE_WORK;
}

}  // namespace

RecoveryQuestion::RecoveryQuestion(QObject* parent) : QObject(parent) {
    seams.offers = [] { return UnsavedWorkKeeper::GetInstance()->Offers(); };
    seams.offers_for = [](int work_id, const QString& file) {
        return UnsavedWorkKeeper::GetInstance()->OffersFor(work_id, file);
    };
    seams.decline = [](const QString& backup) { UnsavedWorkKeeper::GetInstance()->Decline(backup); };
    seams.listed_id = [](const QString& file) {
        for (const auto& info : UserWorkCenter::GetInstance()->GetUserWorkInfos()) {
            if (info->GetPath() == file) {
                return info->GetId();
            }
        }
        // No listed work has this path; is_open then ignores the id and compares paths alone.
        return 0;
    };
    seams.is_open = [](int work_id, const QString& file) {
        const std::shared_ptr<Work> open = UserWorkCenter::GetInstance()->GetCurrentWork();
        if (!open) {
            return false;
        }
        const int open_id = UserWorkCenter::GetInstance()->GetCurrentWorkId();
        const QString open_file = UserWorkCenter::GetInstance()->GetWorkFilePath(open_id);
        // Either match is enough. The guards keep an id of 0 or an empty path from matching an
        // open work that has none.
        return (work_id > 0 && open_id == work_id) || (!file.isEmpty() && open_file == file);
    };
}

QString RecoveryQuestion::Text(const Offer& offer) {
    QString text = kQuestion;
    if (offer.file.isEmpty()) {
        text += QStringLiteral("\n\n工程：%1").arg(kUnnamed);
    } else {
        const QFileInfo file(offer.file);
        QString folder = QDir::toNativeSeparators(file.absolutePath());
        if (folder.size() > kMaxFolderChars) {
            const int half = kMaxFolderChars / 2;
            // A folder of 61 characters becomes 30, the ellipsis and the last 29, which makes 60.
            folder = folder.left(half) + QStringLiteral("…") + folder.right(kMaxFolderChars - half - 1);
        }
        // Both texts go in with one arg call, so a file name containing "%2" is not filled with
        // the folder.
        text += QStringLiteral("\n\n工程：%1\n位置：%2").arg(file.fileName(), folder);
    }
    if (offer.edited.isValid()) {
        text += QStringLiteral("\n编辑于：%1").arg(offer.edited.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    return text;
}

RecoveryQuestion::Request RecoveryQuestion::RestoreOf(const Offer& offer) {
    // Carries the backup's path, not that of the work's own file. BeforeOpen asks nothing for this
    // type, so a restore passed to it goes straight on.
    return {UserWorkCenter::RECOVER_WORK, offer.work_id, offer.backup};
}

// With nothing to ask, go_on runs before this returns; otherwise it runs on the answer, and not at
// all if a newer question takes over. Accepting passes it the backup's request, the other answers
// the original one.
void RecoveryQuestion::BeforeOpen(QWidget* parent, const Request& request,
                                  std::function<void(const Request&)> go_on) {
    QList<Offer> offers;
    if (IsEditorOpen(request.type)) {
        const int work_id = request.type == UserWorkCenter::USER_WORK ? request.work_id : seams.listed_id(request.path);
        if (!seams.is_open(work_id, request.path)) {
            offers = seams.offers_for(work_id, request.path);
        }
    }
    if (offers.isEmpty()) {
        go_on(request);
        return;
    }
    Log(QStringLiteral("work %1 [%2] has %3 offered edits: asked before it opens")
            .arg(offers.first().work_id)
            .arg(request.path)
            .arg(offers.size()));
    Ask(
        parent, offers, [go_on](const Offer& offer) { go_on(RestoreOf(offer)); },
        [go_on, request] { go_on(request); },
        [go_on, request] {
            Log(QStringLiteral("recovery question put off: the work opens from its file"));
            go_on(request);
        });
}

void RecoveryQuestion::AtStart(QWidget* parent, std::function<void(const Request&)> restore) {
    if (Current().dialog) {
        // A work being opened asks for its own edits: the rest wait.
        Log(QStringLiteral("recovery question at the start put off: a work being opened asks first"));
        return;
    }
    const QList<Offer> offers = seams.offers();
    QStringList names;
    for (const Offer& offer : offers) {
        names << offer.backup;
    }
    Log(QStringLiteral("恢复工程检测：%1").arg(names.join(QLatin1Char(','))));
    if (offers.isEmpty()) {
        return;
    }
    // The others stay offered: one work opens at a time.
    Ask(
        parent, offers, [restore](const Offer& offer) { restore(RestoreOf(offer)); }, [] {},
        [] { Log(QStringLiteral("recovery question put off: asked at the next start")); });
}

// The offers must not be empty, as the first is taken unchecked. With A and B offered, "取消" on A
// declines A and asks about B; "取消" on B then runs declined_all, while Escape on B runs put_off
// and leaves B undeclined.
void RecoveryQuestion::Ask(QWidget* parent, QList<Offer> offers, std::function<void(const Offer&)> restore,
                           std::function<void()> declined_all, std::function<void()> put_off) {
    Shown& shown = Current();
    if (shown.dialog) {
        // The newer question's road goes on; the older one's does not.
        *shown.waiting = false;
        Log(QStringLiteral("recovery question closed: another one is asked"));
        // This emits finished at once, so the flag has to be cleared before it, or the older
        // question's put_off would run as well.
        shown.dialog->reject();
    }
    const Offer offer = offers.takeFirst();
    auto* dialog = new OpSelDialog(kTitle, Text(offer), parent);
    DialogSetUp::Of(dialog)->OpensUnasked();
    auto waiting = std::make_shared<bool>(true);
    auto declined = std::make_shared<bool>(false);
    shown = {dialog, waiting};
    connect(dialog, &OpSelDialog::SnDeclined, this, [declined] { *declined = true; });
    const QPointer<QWidget> owner(parent);
    // Bound to this object: if it is destroyed before the answer, none of the callbacks runs.
    connect(dialog, &QDialog::finished, this,
            [this, owner, offer, offers, restore, declined_all, put_off, waiting, declined](int result) {
                // Also covers the next offer being asked from inside this handler: Current() can
                // still hold the closing dialog, which Ask then rejects a second time, and that
                // second finish must do nothing.
                if (!*waiting) {
                    return;
                }
                *waiting = false;
                if (result == QDialog::Accepted) {
                    restore(offer);
                } else if (*declined) {
                    seams.decline(offer.backup);
                    if (offers.isEmpty()) {
                        declined_all();
                    } else {
                        // The next question comes at once.
                        Ask(owner, offers, restore, declined_all, put_off);
                    }
                } else {
                    put_off();
                }
            });
    dialog->open();
}

}  // namespace vynoa
