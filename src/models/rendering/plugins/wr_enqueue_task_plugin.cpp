/*
 * Admits a fragment to the queue of one task type, or logs why it was turned away. The lists and
 * sets belong to the caller, and the fragment hash serves as the identity for spotting duplicates.
 */
#include "models/rendering/plugins/wr_enqueue_task_plugin.h"

#include "models/rendering/RenderingLog.h"

namespace vynoa {
namespace {

QString TaskTypeName(int task_type) {
    switch (task_type) {
    case kSingingTask:
        return QStringLiteral("歌声合成");
    case kParameterTask:
        return QStringLiteral("请求参数");
    // An unknown type gives an empty name, which affects only the log text.
    default:
        return QString();
    }
}

}  // namespace

void WREnqueueTaskPlugin::EmitFragmentToTaskQueue(int task_type, WaitingLists& waiting, RunningSets& running,
                                                  const FragmentPtr& fragment) {
    const quint64 hash = fragment->GetHash();
    if (HasAllReplies(*fragment)) {
        WR_LOG("vynoa::WREnqueueTaskPlugin::EmitFragmentToTaskQueue",
               QStringLiteral("Fragment %1 已完成：%2").arg(hash).arg(TaskTypeName(task_type)));
        return;
    }
    // The check is made per type, so one fragment may wait for singing and for parameters at the
    // same time.
    if (IsInPool(task_type, waiting, running, hash)) {
        WR_LOG("vynoa::WREnqueueTaskPlugin::EmitFragmentToTaskQueue",
               QStringLiteral("Fragment %1 已存在任务池中：%2").arg(hash).arg(TaskTypeName(task_type)));
        return;
    }
    // New entries go to the end; ordering by play position is left to WRSortPlugin::Sort.
    waiting[task_type].append(fragment);
    WR_LOG("vynoa::WREnqueueTaskPlugin::EmitFragmentToTaskQueue",
           QStringLiteral("Fragment %1 入队：%2").arg(hash).arg(TaskTypeName(task_type)));
}

bool WREnqueueTaskPlugin::IsInPool(int task_type, WaitingLists& waiting, RunningSets& running, quint64 hash_id) {
    // The subscript creates a missing list, and std::as_const keeps the loop from detaching the
    // implicitly shared Qt container.
    for (const FragmentPtr& fragment : std::as_const(waiting[task_type])) {
        if (fragment->GetHash() == hash_id) {
            return true;
        }
    }
    return running[task_type].contains(hash_id);
}

}  // namespace vynoa
