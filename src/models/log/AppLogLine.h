#pragma once
// The application's log line: "[" category "]" "[" qualified method ":" line
// "]" "[ThreadId" id "]" text, with no blanks between the parts. The message
// handler recognises a category by the tag in the first brackets (for
// example LOG_CAT_RENDERING), so every line of the program's own code is
// written through this one format. A line names the function it is written
// in through APP_LOG_LINE, never a typed name:
//
//     qDebug().noquote() << APP_LOG_LINE("LOG_CAT_WORK", text);

#include <QString>
#include <QThread>
#include <QtGlobal>

#include <string_view>

namespace vynoa {

inline QString AppLogLine(const char* category, std::string_view method, int line, const QString& text) {
    return QStringLiteral("[%1][%2:%3][ThreadId%4]%5")
        .arg(QLatin1String(category), QLatin1String(method.data(), static_cast<qsizetype>(method.size())))
        .arg(line)
        .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
        .arg(text);
}

namespace log_detail {

constexpr bool EndsQualifier(char c) {
    return c == ' ' || c == '&' || c == '*';
}

}  // namespace log_detail

// The qualified name ("vynoa::UserWorkCenter::OpenWork") of the function
// whose compiler signature (Q_FUNC_INFO) is `signature` and whose __func__ is
// `name`: the return type and the parameter list go, and inside a lambda the
// enclosing function is named. `name` itself when the signature does not
// show it.
constexpr std::string_view QualifiedFunctionName(std::string_view signature, std::string_view name) {
    std::size_t end = std::string_view::npos;
    if (name != "operator()") {
        // The name where a parameter list follows it.
        for (std::size_t at = signature.find(name); at != std::string_view::npos; at = signature.find(name, at + 1)) {
            const std::size_t after = at + name.size();
            if (after < signature.size() && signature[after] == '(' &&
                (at == 0 || signature[at - 1] == ':' || log_detail::EndsQualifier(signature[at - 1]))) {
                end = after;
                break;
            }
        }
    } else {
        // A lambda (or a call operator): the first parameter list outside
        // template arguments that does not open "(anonymous ...)".
        int angle = 0;
        for (std::size_t i = 0; i < signature.size() && end == std::string_view::npos; ++i) {
            const char c = signature[i];
            if (c == '<') {
                ++angle;
            } else if (c == '>' && angle > 0) {
                --angle;
            } else if (c == '(' && angle == 0 && signature.substr(i + 1, 9) != "anonymous") {
                const bool call_operator = i >= 8 && signature.substr(i - 8, 11) == "operator()(";
                end = call_operator ? i + 2 : i;
            }
        }
    }
    if (end == std::string_view::npos) {
        return name;
    }
    // The qualifiers reach back to a blank, '&' or '*' outside brackets.
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = end; i-- > 0;) {
        const char c = signature[i];
        if (c == '>' || c == ')') {
            ++depth;
        } else if ((c == '<' || c == '(') && depth > 0) {
            --depth;
        } else if (depth == 0 && log_detail::EndsQualifier(c)) {
            start = i + 1;
            break;
        }
    }
    return signature.substr(start, end - start);
}

}  // namespace vynoa

// The qualified name of the function this is written in.
#define APP_FUNCTION_NAME ::vynoa::QualifiedFunctionName(Q_FUNC_INFO, __func__)

// The application log line of `category` written in this function, at this
// source line.
#define APP_LOG_LINE(category, text) ::vynoa::AppLogLine(category, APP_FUNCTION_NAME, __LINE__, text)
