#pragma once
// Provider of every REST call and download, on a thread of its own. The
// download type travels unchanged from a download request to its replies.

#include <QObject>

#include "models/provider/ModelProviderInterface.h"

namespace vynoa {

class NetworkProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    enum DOWNLOAD_TYPE : qint32 {
        DOWNLOAD_USER_AVATAR = 0,     // head image of the logged-in user
        DOWNLOAD_SINGER_AVATAR = 1,   // singer image (hash id: the singer's id)
        DOWNLOAD_CHATTER_AVATAR = 2,  // chat partner image
        DOWNLOAD_UPDATE_PACKAGE = 3,  // update package
    };
    Q_ENUM(DOWNLOAD_TYPE)

    using ModelProviderInterface::ModelProviderInterface;
};

}  // namespace vynoa
