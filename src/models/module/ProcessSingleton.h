#pragma once
// One instance per process of a class, created on first use from any thread
// and kept until the process exits (static destructors delete it after main
// has returned). A class T uses it as
//
//     T* T::GetInstance() { return ProcessSingleton<T>::Get(); }
//
// and declares `friend class ProcessSingleton<T>;` when its constructor is
// private. The fast path takes no lock; creation runs under a mutex with the
// pointer tested before and after locking, so the constructor runs once even
// when several threads ask at the same moment. The first caller's thread is
// the thread a QObject instance lives on.

#include <QMutex>

#include <atomic>
#include <memory>

namespace vynoa {

template <class T>
class ProcessSingleton {
public:
    static T* Get() {
        T* instance = Instance().load(std::memory_order_acquire);
        if (instance) {
            return instance;
        }
        QMutexLocker lock(&Mutex());
        instance = Instance().load(std::memory_order_relaxed);
        if (!instance) {
            Owner().reset(new T());
            instance = Owner().get();
            Instance().store(instance, std::memory_order_release);
        }
        return instance;
    }

    // The instance when one was made, else null (never makes one).
    static T* Existing() { return Instance().load(std::memory_order_acquire); }

private:
    static std::atomic<T*>& Instance() {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
    static std::unique_ptr<T>& Owner() {
        static std::unique_ptr<T> owner;
        return owner;
    }
    static QBasicMutex& Mutex() {
        static QBasicMutex mutex;
        return mutex;
    }
};

}  // namespace vynoa
