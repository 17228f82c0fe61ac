/*
 * Builds pattern keys and turns them into text. The stream operator, ToString and the QDebug
 * operator all end in Print, so the four ids read the same wherever they are logged.
 */
#include "works/bean/PatternID.h"

#include <glog/logging.h>

#include <ostream>
#include <sstream>

namespace vynoa {

PatternID::PatternID(qint64 pattern_id) : pattern_ptr_id(pattern_id) {
    LOG(INFO) << "vynoa::PatternID::PatternID" << ", pattern_ptr_id " << pattern_id;
}

PatternID::PatternID(qint64 pattern_id, qint64 track, int audio_track, qint64 audio_pattern)
    : pattern_ptr_id(pattern_id), track_id(track), audio_track_id(audio_track), audio_pattern_id(audio_pattern) {}

void PatternID::Print(std::ostream& os) const {
    os << "Track id " << track_id << ", pattern id " << pattern_ptr_id << "Audio track id " << audio_track_id
       << ", audio pattern id " << audio_pattern_id;
}

QString PatternID::ToString() const {
    std::ostringstream os;
    Print(os);
    return QString::fromStdString(os.str());
}

std::ostream& operator<<(std::ostream& os, const PatternID& id) {
    id.Print(os);
    return os;
}

QDebug operator<<(QDebug debug, const PatternID& id) {
    // Restores the caller's quoting and spacing settings on return, which noquote below would
    // otherwise leave changed.
    QDebugStateSaver saver(debug);
    debug.noquote() << id.ToString();
    return debug;
}

}  // namespace vynoa
