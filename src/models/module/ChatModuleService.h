#pragma once
// Hub declared for the chat dock. The dock talks to the network provider
// through ModelProvider and needs no hub of its own, so this class carries
// no signals or slots and nothing creates it. It stays in the global
// namespace, where the chat module declares it.

#include <QObject>

class ChatModuleService : public QObject {
    Q_OBJECT

private:
    ChatModuleService() = default;
};
