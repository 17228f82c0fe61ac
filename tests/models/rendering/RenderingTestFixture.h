#pragma once
// What the rendering plugin and pass tests share: the phone tables, a small
// work in the recording stand-ins, the full plugin registry over them, and
// the fragments of a pattern as a pass would split them.

#include <QLoggingCategory>
#include <QTest>

#include "ai/data/FragmentFeature.h"
#include "models/rendering/FragmentHash.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/rendering/plugins/wr_quantified_plugin.h"
#include "models/rendering/plugins/wr_split_plugin.h"
#include "models/support/RenderingStandIns.h"
#include "models/support/RenderingWorks.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa::test {

// Loads the phone tables and silences the rendering log's per-fragment debug
// lines (warnings stay). For initTestCase.
inline bool PrepareRenderingTests() {
    QLoggingCategory::setFilterRules(QStringLiteral("vynoa.rendering.debug=false"));
    return LoadPhoneTables();
}

struct RenderingFixture {
    explicit RenderingFixture(const SongSpec& spec = SongSpec()) : work(MakeSingingWork(spec)) {
        standins.SetWork(work);
        plugins = WorkRenderingProvider::CreatePlugins(standins.Services());
    }

    template <class T>
    T& Plugin() {
        T* plugin = FindPluginAs<T>(plugins);
        Q_ASSERT(plugin);
        return *plugin;
    }

    std::shared_ptr<SingPattern> Pattern(int index) const { return work->GetAllSingPatterns().at(index); }

    // The pattern's fragments as a pass splits them, with their hashes.
    FragmentList Split(const std::shared_ptr<SingPattern>& pattern) {
        auto& split = Plugin<WRSplitPlugin>();
        const auto score = Plugin<WRQuantifiedPlugin>().Quantify(work, pattern);
        FragmentList fragments = split.SplitFeatures(score, split.SplitScore(score));
        for (const FragmentPtr& fragment : fragments) {
            StampFragmentHashes(*fragment, 44100);
        }
        return fragments;
    }

    RenderingStandIns standins;
    std::shared_ptr<Work> work;
    WRPluginRegistry plugins;
    RenderingState state;
};

}  // namespace vynoa::test
