/*
 * Looks up the fixed Chinese text by using the code as array index; a code outside the table gives
 * a null QString.
 */
#include "works/project/WorksParseError.h"

#include <iterator>

namespace vynoa {

QString WorksParseError::WorksParseErrorText() const {
    // By code, 0 to 8.
    static const char* const kTexts[] = {
        "没有错误", "文件不存在", "文件打开失败", "json解析失败", "不存在note",
        "proto解析错误", "版本不匹配", "BPM不符合规范", "未知错误",
    };
    if (code_ < 0 || code_ >= static_cast<int>(std::size(kTexts))) {
        return QString();
    }
    return QString::fromUtf8(kTexts[code_]);
}

}  // namespace vynoa
