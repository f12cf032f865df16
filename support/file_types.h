#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

// File types and their shell verbs in the classes root, as the shell reads them: the extension
// key ".<ext>" names the type "<ext>_auto_file", whose "shell\<verb>\command" starts the program
// and whose "ddeexec" keys, when present, hand the file to the running program by DDE instead.
// Every text is written as the default value of its key, as a string with its terminator.

// Called after a registration or removal succeeded, for whoever keeps a view of the file
// associations. Nothing keeps one outside a desktop, so by default nobody is told. Gives the
// hook it replaces.
using AssociationsChangedHook = std::function<void()>;
AssociationsChangedHook setAssociationsChangedHook(AssociationsChangedHook hook);

// Registers the verb for the extension (1 to 3 characters; the verb and the extension hold no
// '\'). An extension key that exists already is only rewritten when overwrite is set; otherwise
// nothing is written and the answer is false. Without DDE the command is the program path, a
// blank and "%1" in double quotes; with DDE the command is the program path alone and the DDE
// keys carry the service, topic and the two execute texts. True when every key was written; the
// first failed write ends the registration and leaves what was written before.
bool RegisterFileType(std::string_view extension, std::string_view verb,
                      std::string_view programPath, std::optional<std::string_view> description,
                      std::optional<std::string_view> iconFile, int iconIndex, bool overwrite,
                      bool dde, std::string_view ddeService, std::string_view ddeTopic,
                      std::string_view ddeExecute, std::string_view ddeExecuteNotRunning);

// Without a verb removes the extension key and the type key with everything below them; with a
// verb only that verb's key and what is below it. False for an extension that RegisterFileType
// would refuse, or when a key is missing or cannot be deleted.
bool UnregisterFileType(std::string_view extension, std::optional<std::string_view> verb);

// Creates or opens the key below the classes root and sets its default value to the first
// length bytes of the text as a string. A length of the text's size plus one stores the text
// with its terminator; a longer one is refused, as it would reach past the text.
bool SetClassesRootValue(std::string_view keyPath, std::string_view text, std::size_t length);
