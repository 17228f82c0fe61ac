#pragma once
// Provider of the template works. It unpacks the embedded archive of
// template works into the data folder the first time it is needed and
// answers the home page's request for the template list. Runs on a thread of
// its own; keeps no state between requests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/provider/ModelProviderInterface.h"
#include "models/records/TemplateWorkInfo.h"

namespace vynoa {

class ResourceProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    using TemplateList = QList<std::shared_ptr<TemplateWorkInfo>>;

    // The embedded archive, the archive copy, the unpacked folder and its
    // list, the last three under the template folder.
    static const QString kArchiveResource;
    static const QString kArchiveFileName;
    static const QString kFolderName;
    static const QString kListFileName;

    // The seam: what a test watches of the unpack.
    struct Functions {
        // Called on the provider's thread with each entry's name before it
        // is written (a test holds the unpack there).
        std::function<void(const QString& entry)> before_entry;
    };

    // Unpacks into the data folder's template folder (looked up at every
    // request).
    explicit ResourceProvider(QObject* parent = nullptr);
    // Unpacks `archive` (a file or resource path) into `template_dir` (empty:
    // the data folder's).
    ResourceProvider(QString template_dir, QString archive, QObject* parent = nullptr);
    ResourceProvider(QString template_dir, QString archive, Functions seams, QObject* parent = nullptr);

    void InitSn(ModelProvider* hub) override;

    // One request without the reply: unpacks when the archive copy or the
    // unpacked folder is missing, then reads the list. Empty when there is
    // no list to answer with (missing or unreadable, or a parse failure).
    std::optional<TemplateList> LoadTemplateWorks() const;

    // Parses the template list against the unpacked folder `folder`: one
    // entry per element whose folder holds a project file, in list order.
    // Empty when the document is not an array or an element has no "name".
    static std::optional<TemplateList> ParseTemplateList(const QByteArray& data, const QString& folder);

    // Copies the archive out when its copy is missing, then unpacks the copy
    // into a temporary folder beside the unpacked one and moves it into place
    // (replacing an older one) only when every entry was written. On failure
    // the temporary folder and the archive copy are removed, so the next
    // request tries again, and an older unpacked folder stays as it was.
    bool Unpack(const QString& template_dir) const;

private slots:
    void SlLoadTemplateWorks();

private:
    QString TemplateDir() const;

    ModelProvider* hub_ = nullptr;
    QString template_dir_;  // empty: the data folder's
    QString archive_;
    Functions seams_;
};

}  // namespace vynoa
