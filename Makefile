# The two set-up commands: `make run` and `make test`. Both install what is missing first.
# `make bench` measures the program against bare system calls (several minutes).
BUILD ?= build
JOBS ?= $(shell nproc)
# Per user by default: the log then stays in the program's folder, as for a portable install.
PREFIX ?= $(HOME)/.local

.PHONY: all deps build run test bench install

all: build

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/tarvolin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD)/bench/tarvolin_bench --disk $(abspath $(BUILD))

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
