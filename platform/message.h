#pragma once

namespace tarvolin {

// What a message box shows beside its text.
enum class MessageIcon {
    None,
    Information,
    Stop,
};

// Answers of a yes/no question, with the values the handlers compare against; a question with a
// third button answers it with cancel.
inline constexpr int answerYes = 6;
inline constexpr int answerNo = 7;
inline constexpr int answerCancel = 2;

} // namespace tarvolin
