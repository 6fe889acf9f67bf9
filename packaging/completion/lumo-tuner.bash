# bash completion for lumo-tuner. Commands, options and temperament names are
# asked of the program itself, so the completion follows the installed version.

_lumo_tuner_words() {
    # $1: the help text; prints the options it names (--name), once each.
    grep -o -- '--[a-z][a-z0-9-]*' <<<"$1" | sort -u
}

_lumo_tuner() {
    local cur prev words cword
    _init_completion || return
    local program=${words[0]}

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --bundle) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --tuning)
            local IFS=$'\n' names
            names=$("$program" temperaments 2>/dev/null | sed -n 's/^ *[0-9]\{1,\}  //p')
            COMPREPLY=($(compgen -W "$names" -- "$cur"))
            COMPREPLY=("${COMPREPLY[@]// /\\ }")
            return ;;
        --tonic)
            COMPREPLY=($(compgen -W "C C# Db D D# Eb E F F# Gb G G# Ab A A# Bb B" -- "$cur")); return ;;
        --audio) COMPREPLY=($(compgen -W "jack alsa" -- "$cur")); return ;;
        --detector) COMPREPLY=($(compgen -W "classic precise" -- "$cur")); return ;;
        --channels) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
        --state | --save-state) _filedir plist; return ;;
        --sheet) _filedir png; return ;;
        --png | --bundle) _filedir -d; return ;;
        --output) _filedir '@(wav|flac|aif|aiff|caf|ogg|au|w64|rf64|mp3)'; return ;;
        --scl) _filedir scl; return ;;
        --kbm) _filedir kbm; return ;;
        --stretch) _filedir; return ;;
        --reference | --transpose | --block | --every | --seconds | --scale | --device | --connect | --sensitivity)
            return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--bundle --help --version" -- "$cur"))
        else
            local commands
            commands=$("$program" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_lumo_tuner_words "$("$program" "$command" --help 2>/dev/null)") --help" -- "$cur"))
        return
    fi
    case $command in
        analyze) _filedir '@(wav|flac|aif|aiff|aifc|caf|ogg|oga|au|snd|w64|rf64|mp3)' ;;
        help)
            COMPREPLY=($(compgen -W "$("$program" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')" -- "$cur")) ;;
        *) _filedir ;;
    esac
}
complete -F _lumo_tuner lumo-tuner
