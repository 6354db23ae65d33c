# The two set-up commands: `make run` and `make test`. Both install what is missing first.
# `make bench` measures the program against bare system calls (several minutes).
# `make deb` builds the Debian package into $(BUILD)/deb/.
# `make windows` cross-builds for 64-bit Windows into $(BUILD)/windows/: the portable zip, the
# installer and their SHA256SUMS. Qt for Windows is built once into ~/.cache/tarvolin/ and kept.
BUILD ?= build
JOBS ?= $(shell nproc)
# Per user by default: the log then stays in the program's folder, as for a portable install.
PREFIX ?= $(HOME)/.local

.PHONY: all deps program build sanitized run test bench install uninstall deb windows

all: build

deps:
	scripts/install-deps.sh

# The program alone, without the tests and what they need.
program:
	scripts/install-deps.sh run
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS) --target tarvolin

# The Windows build and its tests too, run under Wine.
build:
	scripts/install-deps.sh test windows
	JOBS=$(JOBS) scripts/build-tree.sh linux $(BUILD)
	JOBS=$(JOBS) scripts/build-tree.sh windows $(BUILD)

# The same tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized: build
	JOBS=$(JOBS) scripts/build-tree.sh sanitized $(BUILD)

run: program
	$(BUILD)/app/tarvolin

# Builds the three trees and runs their suites, overlapping what does not depend on each other.
test:
	scripts/install-deps.sh test windows
	JOBS=$(JOBS) scripts/run-tests.sh $(BUILD)

bench: build
	$(BUILD)/bench/tarvolin_bench --disk $(abspath $(BUILD))

# The list of what was installed is kept apart from CMake's own, which every install from this
# build folder (the tests' too) writes anew.
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

# Removes what `make install` put in place; the program's folder goes too unless the log is in it.
uninstall:
	@test -f $(BUILD)/installed-files.txt || { echo "make install has not run from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -f -- < $(BUILD)/installed-files.txt
	grep '/lib/tarvolin/tarvolin$$' $(BUILD)/installed-files.txt | xargs -d '\n' -r dirname \
		| xargs -d '\n' -r rmdir --ignore-fail-on-non-empty --
	rm $(BUILD)/installed-files.txt

deb:
	scripts/install-deps.sh deb
	scripts/build-deb.sh $(BUILD)/deb

windows:
	scripts/install-deps.sh windows
	JOBS=$(JOBS) scripts/windows/build.sh $(BUILD)/windows OFF
	scripts/windows/package.sh $(BUILD)/windows
