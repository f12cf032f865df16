#pragma once

#include "platform/debug_output.h"
#include "platform/message_box.h"

#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qktest {

// Records every message box raised while it lives and answers from a scripted queue (the box's
// default button once the queue is empty). Restores the sink it replaced when it goes. Boxes may
// come from any thread.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder()
        : state_(std::make_shared<State>())
    {
        // The sink holds the state, not the recorder, so a box still running in another thread
        // when the recorder goes never touches freed memory.
        previous_ = platform::setMessageBoxSink(
                [state = state_](const platform::MessageBoxRequest &request) {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    state->requests.push_back(request);
                    if (state->answers.empty())
                        return platform::defaultMessageBoxAnswer(request.style);
                    int answer = state->answers.front();
                    state->answers.pop_front();
                    return answer;
                });
    }
    ~MessageBoxRecorder() { platform::setMessageBoxSink(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    // The answers for the next boxes, in order.
    void answerWith(std::initializer_list<int> answers)
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->answers.insert(state_->answers.end(), answers);
    }

    std::vector<platform::MessageBoxRequest> requests() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->requests;
    }

    std::size_t pendingAnswers() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->answers.size();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<platform::MessageBoxRequest> requests;
        std::deque<int> answers;
    };
    std::shared_ptr<State> state_;
    platform::MessageBoxSink previous_;
};

// Records every debugger output text while it lives; restores the sink it replaced when it goes.
class DebugOutputRecorder
{
public:
    DebugOutputRecorder()
        : state_(std::make_shared<State>())
    {
        previous_ = platform::setDebugOutputSink([state = state_](std::string_view text) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->texts.emplace_back(text);
        });
    }
    ~DebugOutputRecorder() { platform::setDebugOutputSink(std::move(previous_)); }
    DebugOutputRecorder(const DebugOutputRecorder &) = delete;
    DebugOutputRecorder &operator=(const DebugOutputRecorder &) = delete;

    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->texts;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    std::shared_ptr<State> state_;
    platform::DebugOutputSink previous_;
};

} // namespace qktest
