/*
 * Wraps the interface library in a set of callable answers for the processing library. Most of
 * them pass straight through to the binding, while loading also records which file was loaded
 * last, so that loadedTestPath can answer from it when the caller gave no source of its own.
 */
#include "viewer/document/bound_library_facts.h"

#include "datamodel/mx610.h"

#include <memory>

postprocess::LibraryFacts BoundLibraryFacts(const MX610 &library,
                                            std::function<std::string()> loadedPath)
{
    // Held as a pointer so that each lambda copies the pointer and not the library.
    const MX610 *binding = &library;
    // Shared by the copies of the facts, which the jobs take by value.
    auto lastLoaded = std::make_shared<std::string>();
    postprocess::LibraryFacts facts;
    facts.loadStoredData = [binding, lastLoaded](const std::string &path) {
        const std::int32_t code = binding->LoadStoredData(path.c_str(), 0);
        *lastLoaded = code == 0 ? path : std::string();
        return code;
    };
    facts.validateFile = [binding](std::int32_t fileType, const std::string &path) {
        // The call needs a buffer to write to, but only its code is passed on; the buffer's
        // content is dropped.
        char configName[10] = {};
        return binding->ValidateFile(0, fileType, path.c_str(), configName, 0);
    };
    facts.isChannelValid = [binding](std::uint16_t channel, std::int32_t source) {
        return binding->IsChannelValid(channel, source);
    };
    facts.channelType = [binding](std::uint16_t channel, std::int32_t source) {
        return binding->GetChannelType(channel, source);
    };
    facts.channelName = [binding](std::uint16_t channel, std::int32_t source) {
        return binding->GetChannelName(channel, source);
    };
    // Takes the source before the channel, the reverse of the channel questions above.
    facts.channelValue = [binding](std::int32_t source, std::uint16_t channel) {
        return binding->GetChannelValue(source, channel);
    };
    facts.readComments = [binding](const std::string &path, char *block) {
        return binding->ReadComments(path.c_str(), block);
    };
    // A given loadedPath replaces the remembered one entirely. Without it the answer is empty
    // until a first load succeeds.
    if (loadedPath)
        facts.loadedTestPath = std::move(loadedPath);
    else
        facts.loadedTestPath = [lastLoaded] { return *lastLoaded; };
    return facts;
}
