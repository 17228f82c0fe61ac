#pragma once
// The report queue on disk: one file per event, written before it is sent
// and removed once the service has taken it (or refused it for good), so
// events survive a failed send and a restart. Files are named by a running
// number ("00000000000000000042.envelope"): their names sort in posting
// order, across restarts too.
//
// Each file is written whole or not at all (a temporary file renamed into
// place) and readable by the user only: an event may carry the account's
// phone number. The folder holds at most `max_files` files and `max_bytes`
// bytes; the oldest files go first.
//
// Not thread-safe: the report queue's one thread uses it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vynoa {

class ReportStore {
public:
    static constexpr int kMaxFiles = 200;
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Creates the folder when missing, removes temporary files a crash left
    // behind and applies the bounds.
    explicit ReportStore(const QString& dir, int max_files = kMaxFiles, qint64 max_bytes = kMaxBytes);

    QString Dir() const { return dir_; }

    // Writes one envelope as the newest file, then drops the oldest files
    // beyond the bounds. False (nothing written) when the envelope alone is
    // larger than the byte bound or the file cannot be written.
    bool Add(const QByteArray& envelope);

    // The files waiting to be sent, oldest first (full paths).
    QStringList Pending() const;
    bool Remove(const QString& path);

    // Whether a name is one of the queue's files.
    static bool IsEnvelopeName(const QString& name);

private:
    void Trim();

    QString dir_;
    int max_files_;
    qint64 max_bytes_;
    quint64 next_number_ = 1;
};

}  // namespace vynoa
