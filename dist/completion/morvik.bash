# bash completion for morvik and morvik-s3m. Installed as
# share/bash-completion/completions/morvik and .../morvik-s3m; sourcing it
# registers both. Needs nothing beyond bash's own builtins.

# The word being completed and the one before it, with "--opt=value" read as
# "--opt value" (bash splits the word at '=').
_morvik_words() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
}

# Files whose names end in one of the given endings (any file when none is
# given), and folders to reach them through.
_morvik_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n' name ending
    COMPREPLY=()
    for name in $(compgen -f -- "$cur"); do
        if [[ $# -eq 0 || -d $name ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        for ending; do
            [[ ${name,,} == *"$ending" ]] && COMPREPLY+=("$name") && break
        done
    done
}

_morvik() {
    local cur prev
    _morvik_words
    local flags="--sound --silent --headless --fullscreen -V --version -h --help"
    local valued="--max-frames --png --every --at --wav --video --press --trace --from --scale --export-assets --fault"
    case $prev in
        --png|--export-assets) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --wav|--trace) _morvik_files; return ;;
        --video) _morvik_files .mp4 .mkv .webm; return ;;
        --fault) COMPREPLY=($(compgen -W "divide debug opcode protection" -- "$cur")); return ;;
        --press) compopt -o nospace 2>/dev/null; COMPREPLY=($(compgen -W "esc@ s@" -- "$cur")); return ;;
        --max-frames|--every|--at|--from|--scale) return ;;
    esac
    COMPREPLY=($(compgen -W "$flags $valued" -- "$cur"))
}

_morvik_s3m() {
    local cur prev
    _morvik_words
    local flags="--info --json --list -q --quiet -V --version -h --help"
    local valued="-o --output --samplerate --stereo-separation --interpolation --gain --subsong --start --seek --time --end-time --loop"
    case $prev in
        -o|--output) _morvik_files .wav; return ;;
        --interpolation) COMPREPLY=($(compgen -W "none linear cubic sinc" -- "$cur")); return ;;
        --samplerate) COMPREPLY=($(compgen -W "44100 48000 96000" -- "$cur")); return ;;
        --stereo-separation|--gain|--subsong|--start|--seek|--time|--end-time|--loop) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$flags $valued" -- "$cur"))
    else
        _morvik_files .s3m
    fi
}

complete -F _morvik morvik
complete -F _morvik_s3m morvik-s3m
