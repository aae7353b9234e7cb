# bash completion for vlkconvert: options, the values each one takes, audio files and folders.
_vlkconvert() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local values=
    case $prev in
        # The targets and option keys come from the program itself, so they never go stale.
        --target) values=$(vlkconvert --list-targets 2>/dev/null | cut -f1) ;;
        --set)
            compopt -o nospace 2>/dev/null
            values=$(vlkconvert --list-options 2>/dev/null | cut -f1 | sed 's/$/=/') ;;
        --lang) values='zh en' ;;
        --replaygain) values='off track album' ;;
        --normalize) values='off -14 -16 -18 -23' ;;
        --channels) values='1 2 source' ;;
        --bits) values='8 16 24 source' ;;
        --level) values='1 2 3 4 5' ;;
        --bitrate) values='32 48 64 96 112 128 160 192 224 256 320' ;;
        --rate) values='8000 16000 22050 32000 44100 48000' ;;
        --quality|-j|--jobs) return ;;
        -o|--output-dir|--relative-to)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --name-pattern) return ;;
        --settings|--write-settings|--files-from)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
    esac
    if [[ -n $values ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
        return
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--settings --target -o --output-dir --beside-source
            --overwrite --rename --skip --delete-sources --keep-sources --bitrate --quality
            --level --channels --rate --bits -j --jobs --no-tags -r --recursive -q --quiet --json
            --lang --info --write-settings --set --list-options --list-targets --version -h
            --help --flat --keep-folders --name-pattern --update --files-from -0 --null --relative-to --verify --no-verify
            --copy-same-format --copy-lossy --replaygain --normalize' \
            -- "$cur")
        return
    fi
    # Folders (for -r) and the files the program reads, by their extensions in either case.
    compopt -o filenames 2>/dev/null
    local kinds='wav|mp3|mp2|mp1|ogg|oga|ape|vqf|flac|opus|m4a|m4b|aac|aif|aiff|aifc|wv|wma|webm|mka|w64|spx|au|snd|caf|voc|amr|ac3|tta|mpc|dsf|dff|it|xm|s3m|mod|gsm|g722'
    mapfile -t COMPREPLY < <(compgen -d -- "$cur"; \
        compgen -f -X "!*.@($kinds|${kinds^^})" -- "$cur")
}
complete -F _vlkconvert vlkconvert
